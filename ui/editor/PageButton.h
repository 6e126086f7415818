#pragma once

#include "ui/editor/PluginEditor.h"

// A page selector: a left click selects, a right click calls onRightClick and never the left-click
// action. Drawn as a design-kit page icon, or as a lit or unlit face when it has no icon.
class KorvexAudioProcessorEditor::PageButton : public juce::ImageButton
{
public:
    PageButton() = default;
    ~PageButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // Sets lit, bypassed and the toggle state when (selected, bypassed) changed; true when it repainted.
    bool show (bool selected, bool isBypassed);

    std::function<void()> onRightClick;
    juce::Image litImage, unlitImage;
    juce::String caption;
    bool lit = false;
    bool bypassed = false;
    int iconIndex = -1;
    int stateKey = -1;
    bool rightClickActive = false;
};
