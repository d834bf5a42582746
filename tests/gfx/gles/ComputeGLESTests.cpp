// Compute on the real driver (ES 3.1 on Mesa): a kernel's resources resolved
// from the linked program, a dispatch writing a storage buffer, an atomic
// counter and an image, and the counter copied out.
#include "Runtime/gfx/ComputeResources.h"
#include "tests/gfx/gles/MesaDeviceFixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Runs one small compute kernel end to end on the driver. The kernel text declares four resources;
// the first test resolves them from the linked program, then feeds the resolved counter slot,
// counter offset and constant binding back into the dispatch, so a wrong resolve also shows up as
// wrong output. Results come back by three routes: a buffer read, a copy of the counter and a
// framebuffer read of the image. The second test makes requests the device must turn down without
// raising a GL error. The tests pick the buffer and texture IDs themselves.
const char kKernel[] = "#version 310 es\n"
                       "layout(local_size_x = 8) in;\n"
                       "layout(std430, binding = 0) buffer Data { uint values[]; } data;\n"
                       "layout(binding = 1, offset = 4) uniform atomic_uint Data_counter;\n"
                       "layout(std140) uniform Params { uint scale; };\n"
                       "layout(rgba8, binding = 3) writeonly uniform highp image2D Result;\n"
                       "void main()\n"
                       "{\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    data.values[i] = i * scale;\n"
                       "    atomicCounterIncrement(Data_counter);\n"
                       "    imageStore(Result, ivec2(int(i % 4u), int(i / 4u)), vec4(1.0, float(i) / 255.0, 0.0, "
                       "1.0));\n"
                       "}\n";

class ComputeOnMesa : public velto::test::MesaDeviceTest
{
protected:
    // Compute shaders, storage blocks, atomic counters and image stores entered OpenGL ES at 3.1,
    // so a lower level could not compile the kernel.
    int Level() const override { return kGLApiES31; }
};

// Gives list.end() when no element has the name, so a caller can test for absence by comparing
// with end(). The list type is deduced, so any container whose elements have a name member will
// do.
template <class List> auto FindNamed(List& list, const char* name)
{
    return std::find_if(list.begin(), list.end(), [name](const auto& e) { return e.name == name; });
}

TEST_F(ComputeOnMesa, AKernelWritesItsBufferCounterAndImage)
{
    ASSERT_TRUE(device->Caps().hasComputeShaders);
    // The length leaves out the terminating zero of the string literal; the device is given a
    // pointer and a byte count.
    ComputeProgram* program =
        device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kKernel), sizeof(kKernel) - 1);
    ASSERT_NE(program, nullptr);

    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferLayout> layouts;
    std::vector<ComputeTextureParam> textures;
    // The tables only point at the three locals, so these must outlive both resolve calls. The
    // last member is the update flag, false here for a first fill.
    ComputeResourceTables tables{&kernel, &layouts, &textures, false};
    device->ResolveComputeProgramResources(program, &tables);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].name, "Data");
    EXPECT_EQ(kernel.buffers[0].binding, 0);
    EXPECT_EQ(kernel.buffers[0].counterSlot, 1);
    EXPECT_EQ(kernel.buffers[0].counterOffset, 4);
    ASSERT_EQ(kernel.randomWriteBuffers.size(), 1u) << "the storage block is a random-write buffer too";
    EXPECT_EQ(kernel.randomWriteBuffers[0].name, "Data");
    EXPECT_EQ(kernel.randomWriteBuffers[0].binding, 0);
    ASSERT_EQ(kernel.images.size(), 1u);
    EXPECT_EQ(kernel.images[0].name, "Result");
    EXPECT_EQ(kernel.images[0].binding, 3);
    EXPECT_EQ(kernel.imageKinds, std::vector<int32_t>{4});
    ASSERT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.constantBuffers[0].name, "Params");
    ASSERT_EQ(layouts.size(), 1u);
    ASSERT_EQ(layouts[0].members.size(), 1u);
    EXPECT_EQ(layouts[0].members[0].name, "scale");
    EXPECT_EQ(layouts[0].members[0].type, 2);

    // An update keeps the lists, refreshes bindings and drops images the
    // program no longer has.
    kernel.images.push_back({"Gone", 5});
    // imageKinds runs parallel to images, so the extra image needs an entry here too, or the two
    // lists would be out of step before the update starts.
    kernel.imageKinds.push_back(4);
    // Both bindings are set to values the kernel does not use. If the update left them alone, the
    // checks for 0 below would fail.
    kernel.buffers[0].binding = 7;
    kernel.randomWriteBuffers[0].binding = 6;
    tables.update = true;
    device->ResolveComputeProgramResources(program, &tables);
    EXPECT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].binding, 0);
    ASSERT_EQ(kernel.randomWriteBuffers.size(), 1u);
    EXPECT_EQ(kernel.randomWriteBuffers[0].binding, 0);
    EXPECT_EQ(FindNamed(kernel.images, "Gone"), kernel.images.end());
    // Dropping an image must drop the kind at the same index, otherwise later kinds would describe
    // the wrong images.
    EXPECT_EQ(kernel.images.size(), kernel.imageKinds.size());
    EXPECT_EQ(layouts.size(), 1u); // found by name, not added again

    const ComputeBufferID data = 71, copy = 72;
    device->CreateComputeBuffer(data, 16, 4, 0);
    device->CreateComputeBuffer(copy, 4, 4, 0);
    uint32_t constants = 0;
    const uint32_t constantSize = 16;
    device->CreateComputeConstantBuffers(1, &constantSize, &constants);
    ASSERT_NE(constants, 0u);
    // A std140 block is padded to a multiple of 16 bytes, so one uint still needs a 16-byte
    // buffer. scale is the first word and the other three are padding.
    const uint32_t scale[4] = {3, 0, 0, 0};
    const uint32_t offset = 0;
    // The kernel text gives Params no binding, so the point has to come from the resolve and not
    // from a constant in the test.
    const int32_t bindingPoint = kernel.constantBuffers[0].binding;
    ComputeConstantBufferUpdate update;
    update.dirtyMask = 1;
    update.data = reinterpret_cast<const uint8_t*>(scale);
    update.sizes = &constantSize;
    update.offsets = &offset;
    update.bindingPoints = &bindingPoint;
    device->UpdateComputeConstantBuffers(1, &constants, &update);

    const TextureID image = 950;
    RenderSurfaceBase* target = device->CreateRenderColorSurface(image, 4, 4, 1, 1, 2, 0, 0);
    // The five rw arrays are parallel, one entry per random-write target. Entry 0 is the buffer on
    // binding 0 with its counter; entry 1 is the image on binding 3, marked by the flag bit, with
    // -1 for no counter. The unused kind of ID is 0 in each entry.
    const uint32_t rwTextures[2] = {0, image};
    const uint32_t rwBuffers[2] = {data, 0};
    const uint32_t rwBindings[2] = {0, 3u | kComputeBindingIsImage};
    const int32_t rwSlots[2] = {kernel.buffers[0].counterSlot, -1};
    const int32_t rwOffsets[2] = {kernel.buffers[0].counterOffset, 0};
    ComputeResourceBindings bindings;
    bindings.randomWriteCount = 2;
    bindings.randomWriteTextures = rwTextures;
    bindings.randomWriteBuffers = rwBuffers;
    bindings.randomWriteBindings = rwBindings;
    bindings.randomWriteCounterSlots = rwSlots;
    bindings.randomWriteCounterOffsets = rwOffsets;
    device->UpdateComputeResources(&bindings);
    // Two groups of local size 8 make 16 invocations, one for each buffer element and each pixel
    // of the 4x4 image.
    device->DispatchComputeProgram(program, 2, 1, 1);

    uint32_t values[16] = {};
    device->GetComputeBufferData(data, values, sizeof(values));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i * 3) << i;
    // The count goes to byte 4 of the copy, which is the second uint. Sixteen invocations each
    // increment once, so copied[1] is 16.
    device->CopyComputeBufferCount(data, copy, 4);
    uint32_t copied[4] = {};
    device->GetComputeBufferData(copy, copied, sizeof(copied));
    EXPECT_EQ(copied[1], 16u);

    // The image: read through a framebuffer after the writes are visible.
    const GLEntryPoints& gl = device->GetCallLayer().GL();
    gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // The native pointer carries the GL texture name as an integer, which the raw framebuffer
    // calls below need.
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(image)));
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    uint8_t pixels[4 * 4 * 4] = {};
    gl.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fb);
    // The framebuffer was bound through raw GL calls, behind the device's back, so its record of
    // the GL state has to be dropped before it is used again.
    device->InvalidateState();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixels[i * 4], 255) << i;
        // Green was stored as i / 255, which an 8-bit channel returns as i. For i = 6 the kernel
        // wrote pixel (2, 1), and row 1 column 2 is again index 6 in the bytes read.
        EXPECT_EQ(pixels[i * 4 + 1], i) << i;
    }
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DestroyComputeConstantBuffers(1, &constants);
    EXPECT_EQ(constants, 0u);
    device->DestroyComputeBuffer(data);
    device->DestroyComputeBuffer(copy);
    device->DestroyRenderSurface(target);
    device->DeleteTexture(image);
    device->DestroyComputeProgram(program);
    // Destroying clears the caller's pointer as well, so a stale program cannot be dispatched by
    // accident.
    EXPECT_EQ(program, nullptr);
}

TEST_F(ComputeOnMesa, RandomWritesRefuseTexturesWithoutAnImageFormat)
{
    // An sRGB target has no image-unit format.
    RenderSurfaceBase* target = device->CreateRenderColorSurface(951, 4, 4, 1, 1, 2, 0, kSurfaceSRGB);
    velto::test::ScopedLogCapture log;
    device->BindRandomWriteTexture(951, 0);
    device->BindRandomWriteTexture(952, 0); // no record at all
    // One message for the sRGB texture and one for the ID without a record: both cases end in the
    // same refusal.
    EXPECT_EQ(log.Count("Bad render texture format for random writes: Not supported as GL image unit format."), 2u);
    // A count copy from a buffer never bound with a counter does nothing.
    device->CreateComputeBuffer(73, 4, 4, 0);
    device->CreateComputeBuffer(74, 4, 4, 0);
    // A value that a count copy would not produce here, so a write to word 0 would be noticed.
    const uint32_t marker[4] = {9, 9, 9, 9};
    device->SetComputeBufferData(74, marker, sizeof(marker));
    device->CopyComputeBufferCount(73, 74, 0);
    uint32_t after[4] = {};
    device->GetComputeBufferData(74, after, sizeof(after));
    EXPECT_EQ(after[0], 9u);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DestroyComputeBuffer(73);
    device->DestroyComputeBuffer(74);
    device->DestroyRenderSurface(target);
    device->DeleteTexture(951);
}
} // namespace
