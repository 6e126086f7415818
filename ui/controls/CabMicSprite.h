#pragma once

#include <JuceHeader.h>

#include <array>
#include <memory>

namespace QarnRevision
{
// One microphone picture in one pose, with its outline and two shadows prepared once.
struct CabMicSpritePose
{
    juce::Image sprite, outline, nearShadow, farShadow;
    float pickupX = 0.0f, pickupY = 0.0f;
};

// The draggable picture of one cabinet microphone over the cabinet art: left and right move it
// between the speaker's cap and edge, up and down change its distance.
class CabMicSprite : public juce::Component, public juce::SettableTooltipClient
{
public:
    // The 18 pictures (six models, three poses) and their pickup points, shared by both sprites.
    struct PoseLibrary
    {
        std::array<std::array<CabMicSpritePose, 3>, 6> poses;
        float rasterScale = 1.0f;

        // Reads "microphones/anchors.json" and the pictures; what is missing or malformed leaves
        // empty poses (or the picture's centre as its pickup point).
        void load();
        static void prepareShadows (CabMicSpritePose&);
        static std::shared_ptr<PoseLibrary> shared();
    };

    static const char* modelName (int type) noexcept;
    static const char* poseName (int pose) noexcept;
    // The pickup point at the cap and distance 0, in design units.
    static juce::Point<float> speakerAnchor (int cabinet, int micIndex) noexcept;
    // Design units below the anchor for a distance 0..100, and back.
    static float distanceOffset (float distance) noexcept;
    static float distanceForOffset (float offset) noexcept;

    CabMicSprite (juce::AudioProcessorValueTreeState& state, int micIndex);
    ~CabMicSprite() override;

    bool update (float editorScale, bool pageShown, bool cabActive);
    // The canvas's centring offsets in the parent, added to every placement.
    juce::Point<float> canvasOffset;
    float parameterValue (int k) const;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int shownType() const noexcept { return type; }
    int shownPose() const noexcept { return pose; }
    bool isDragging() const noexcept { return dragging; }
    // The pickup point of the last placement, in the parent's pixels.
    juce::Point<float> pickupPoint() const noexcept;
    const PoseLibrary& library() const { return lib(); }
    bool hasLibrary() const noexcept { return poses != nullptr; }

private:
    void endDrag();
    void dragTo (juce::Point<int> screen);
    void setParameter (juce::RangedAudioParameter*, float plain);

    juce::AudioProcessorValueTreeState& state;
    const int micIndex;
    int type = 0, pose = 0;
    // Taken on first need: the pictures decode when a sprite first shows, not while the editor opens.
    const PoseLibrary& lib() const;
    mutable std::shared_ptr<PoseLibrary> poses;
    juce::RangedAudioParameter* positionParameter = nullptr;
    juce::RangedAudioParameter* distanceParameter = nullptr;
    float ox = 0.0f, oy = 0.0f, scale = 1.0f, unit = 1.0f;
    struct Placement
    {
        float position = 0.5f, distance = 0.0f;
        int cabinet = 0;
        bool placed = false;
    } placement;
    juce::Point<float> placedOffset;
    bool dragging = false;
    juce::Point<int> dragStart;
    float dragPosition = 0.5f, dragDistance = 0.0f, dragScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabMicSprite)
};
} // namespace QarnRevision
