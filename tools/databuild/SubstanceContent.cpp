/*
 * Builds a small procedural material in memory and adds it to a file being written.
 * BuildSampleSubstancePackage describes a node graph and serializes it to bytes;
 * BuildSampleProceduralMaterial wraps those bytes in an archive and links a material and two
 * output textures to it. The graph and the material are tied together by the shared UIDs and by
 * the order of the inputs, so a change to an input or output has to be made on both sides.
 * AddSubstanceContent runs both steps and gives the four objects consecutive path IDs.
 */
#include "tools/databuild/SubstanceContent.h"

#include "Platform/substance/SubstancePackage.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"

namespace databuild
{
namespace
{
// Fills params and sources from index 0; entries past the end of a list keep NodeDef's defaults.
// Neither list may be longer than the array it fills.
substance::NodeDef Node(uint8_t kind, std::initializer_list<float> params, std::initializer_list<uint8_t> sources = {})
{
    substance::NodeDef n;
    n.kind = kind;
    int i = 0;
    for (float p : params)
        n.params[i++] = p;
    i = 0;
    for (uint8_t s : sources)
        n.sources[i++] = s;
    return n;
}

substance::InputDef Input(uint32_t uid, uint32_t type, const char* name, std::initializer_list<float> defaults)
{
    substance::InputDef in;
    in.uid = uid;
    in.type = type;
    in.name = name;
    int i = 0;
    for (float d : defaults)
        in.defaults[i++] = d;
    return in;
}
} // namespace

std::vector<uint8_t> BuildSampleSubstancePackage(int sizeLog2)
{
    using namespace substance;
    Graph g;
    g.name = "bricks";
    // The position of each input matters: MaterialInput below repeats it as index 0, 1 or 2,
    // together with the same type number (8, 4, 2).
    g.inputs = {Input(kSampleSizeInputUid, 8, "$outputsize", {float(sizeLog2), float(sizeLog2)}),
                Input(kSampleSeedInputUid, 4, "$randomseed", {0}), Input(kSampleTintInputUid, 2, "tint", {0.85f, 0.35f, 0.2f})};
    // 0 noise (seeded), 1 tiles of soft squares, 2 their height (squares
    // times noise), 3 its levels, 4 mortar colour, 5 tint, 6 diffuse (mortar
    // to tint by the levelled height), 7 the height's normal.
    NodeDef noise = Node(kNodeNoise, {0, 6, 4, 0.55f});
    // Binds parameter 0 of the noise to the seed input.
    noise.bindUid[0] = kSampleSeedInputUid;
    NodeDef tint = Node(kNodeUniform, {0, 0, 0, 1});
    for (int c = 0; c < 3; ++c)
    {
        // Parameter c follows component c of the tint input, so red, green and blue go to 0, 1 and
        // 2. Parameter 3 stays unbound at 1.
        tint.bindUid[c] = kSampleTintInputUid;
        tint.bindComponent[c] = uint8_t(c);
    }
    // Sources are positions in this list, and each node reads only nodes before it: node 6 blends
    // 4 and 5 by 3. Inserting or moving a node means renumbering the sources here and the node
    // numbers in the outputs below.
    g.nodes = {noise,
               Node(kNodeShape, {1, 0.86f, 0.12f, 4}),
               Node(kNodeBlend, {1, 1}, {1, 0}),
               Node(kNodeLevels, {0.1f, 0.9f, 0, 1}, {2}),
               Node(kNodeUniform, {0.12f, 0.1f, 0.09f, 1}),
               tint,
               Node(kNodeBlend, {0, 1}, {4, 5, 3}),
               Node(kNodeNormal, {6}, {2})};
    g.outputs = {{kSampleDiffuseUid, 6, "diffuse"}, {kSampleNormalUid, 7, "normal"}};
    Package p;
    p.graphs.push_back(std::move(g));
    return WritePackage(p);
}

namespace
{
ProceduralTexture* Output(const char* name, int type, uint32_t uid)
{
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    texture->Reset();
    texture->SetName(name);
    SubstanceOutputDescriptor& d = texture->GetDescription();
    d.type = type;
    d.format = 1;
    d.textureFormat = SubstanceTextureFormatFromSetting(1);
    d.mipmaps = 0;
    // The UID goes into the upper 32 bits: 10 becomes 42949672960. The cast has to come before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    d.textureUID = uint64_t(uid) << 32;
    d.alphaSourceIsGrayscale = 0;
    return texture;
}

// Reads four floats from value whatever the input's type, so callers pad shorter values with
// zeros.
SubstanceInput MaterialInput(const char* name, int internalType, uint32_t uid, uint32_t index, const float* value)
{
    SubstanceInput in;
    in.name = name;
    in.label = name;
    in.type = 0;
    in.internalType = internalType;
    in.internalIdentifier = uid;
    in.internalIndex = index;
    for (int c = 0; c < 4; ++c)
        in.value.scalar[c] = value[c];
    in.alteredTexturesUID = {kSampleDiffuseUid, kSampleNormalUid};
    // The tint reaches only the diffuse output, through nodes 5 and 6. The seed changes the height
    // in node 2, which feeds both outputs.
    if (uid == kSampleTintInputUid)
        in.alteredTexturesUID = {kSampleDiffuseUid};
    return in;
}
} // namespace

SampleProceduralMaterial BuildSampleProceduralMaterial(const std::vector<uint8_t>& package, Shader* shader,
                                                       int loadingBehavior)
{
    SampleProceduralMaterial out;
    out.archive = NewObject<SubstanceArchive>();
    out.archive->Reset();
    out.archive->SetName("bricks");
    out.archive->SetPackageBytes(package);
    out.diffuse = Output("bricks_diffuse", 0, kSampleDiffuseUid);
    out.normal = Output("bricks_normal", 1, kSampleNormalUid);
    ProceduralMaterial* m = NewObject<ProceduralMaterial>();
    m->Reset();
    m->SetName("bricks");
    if (shader != nullptr)
        m->SetShader(shader);
    m->SetPackage(out.archive);
    m->SetPrototypeName("bricks");
    m->GetTextures() = {PPtr<ProceduralTexture>(out.diffuse), PPtr<ProceduralTexture>(out.normal)};
    m->SetLoadingBehavior(loadingBehavior);
    // The same values as the package's defaults when it is built with sizeLog2 = 9, padded to four
    // components.
    const float size[4] = {9, 9, 0, 0}, seed[4] = {0, 0, 0, 0}, tint[4] = {0.85f, 0.35f, 0.2f, 0};
    m->GetInputs() = {MaterialInput("$outputsize", 8, kSampleSizeInputUid, 0, size),
                      MaterialInput("$randomseed", 4, kSampleSeedInputUid, 1, seed),
                      MaterialInput("tint", 2, kSampleTintInputUid, 2, tint)};
    m->SetHash(Hash128(0x0123456789abcdefull, 0x0fedcba987654321ull));
    // Links back from the textures to the material, possible only now that it exists; the material
    // already lists both textures.
    out.diffuse->SetMaterial(m);
    out.normal->SetMaterial(m);
    out.material = m;
    return out;
}

std::vector<Object*> AddSubstanceContent(SerializedFileWriter& writer)
{
    // Nothing is generated at load: a player that only passes over the
    // shared assets pays nothing; the first request generates and caches.
    SampleProceduralMaterial sample = BuildSampleProceduralMaterial(BuildSampleSubstancePackage(), nullptr,
                                                                    LoadNothingCached);
    // The order sets the path IDs: archive 100, diffuse 101, normal 102, material 103.
    const std::vector<Object*> made = {sample.archive, sample.diffuse, sample.normal, sample.material};
    int64_t pathID = kSubstanceFirstPathID;
    for (Object* object : made)
        writer.AddObject(object, pathID++);
    return made;
}
} // namespace databuild
