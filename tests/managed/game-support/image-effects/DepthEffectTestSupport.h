#pragma once
// What the tests of the fog, ambient occlusion, sun shaft and crease effects
// share beyond the misc-effect stage: the scene's fog settings (made on first
// use, gone with the test), a source and destination pair for calling an
// effect's render callback directly, how far a pixel moved between two
// pictures, and a record of the draws an effect makes.
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RenderSettings;
class ShaderPropertySheet;

namespace effecttest
{
// While one lives, every blit of a managed effect is recorded before the
// engine's own call draws it: the width of its target in gTargetWidths (-1
// for the screen),
// its material and pass in gPasses ("name pass", the name from gNames or
// "?"; "-" for a plain blit), the material's values as that pass saw them
// in gValues (null for a plain blit); gClears counts the clears. All start
// empty with it.
extern std::vector<int32_t> gTargetWidths;
extern std::vector<std::string> gPasses;
extern std::vector<std::shared_ptr<ShaderPropertySheet>> gValues;
// The vector of that name a recorded draw saw ((0, 0, 0, 0) for none).
ColorRGBA VectorAtDraw(size_t draw, int32_t property);
float FloatAtDraw(size_t draw, int32_t property);
extern std::vector<std::pair<VeltoEngine::Material*, std::string>> gNames;
extern int gClears;

class RecordedDraws
{
public:
    RecordedDraws();
    ~RecordedDraws();
    RecordedDraws(const RecordedDraws&) = delete;
    RecordedDraws& operator=(const RecordedDraws&) = delete;

private:
    struct Calls;
    std::unique_ptr<Calls> m_Calls;
};

class DepthEffectTest : public MiscEffectTest
{
protected:
    void TearDown() override;
    // The effect's managed object; native receives its component.
    template <typename T>
    T* AddEffect(MonoBehaviour*& native,
                 const std::vector<databuild::ImageEffectShaderRow>& rows = databuild::ImageEffectShaderRows())
    {
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        native = EffectTest::AddEffect(klass->nameSpace.c_str(), klass->name.c_str(), rows);
        return native != nullptr ? reinterpret_cast<T*>(native->GetInstance()) : nullptr;
    }
    using EffectTest::AddEffect;
    // The scene's render settings: fog off until a test sets it.
    ::RenderSettings& SceneSettings();

    // Two temporaries of one size, given back at the end of the scope.
    struct Images
    {
        Images(int w, int h);
        ~Images();
        VeltoEngine::RenderTexture* source;
        VeltoEngine::RenderTexture* destination;
    };

    // The largest difference of one channel between two pixels.
    static int Difference(Color32 a, Color32 b)
    {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }

private:
    ::RenderSettings* m_Settings = nullptr;
};
} // namespace effecttest
