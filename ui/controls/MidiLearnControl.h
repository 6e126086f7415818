#pragma once

#include <JuceHeader.h>

#include <functional>

class MidiLearnManager;

// A framework button or slider whose right-click calls `onLearn` instead of reaching the widget: the
// press, the drag and release that follow it, and a right double-click never change the control.
template <typename T>
class MidiLearnControl : public T
{
public:
    MidiLearnControl() = default;

    std::function<void()> onLearn;
    bool rightClickHeld = false;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightClickHeld = e.mods.isRightButtonDown();
        if (! rightClickHeld)
        {
            T::mouseDown (e);
            return;
        }
        if (onLearn)
            onLearn();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightClickHeld)
            T::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! rightClickHeld)
            T::mouseUp (e);
        rightClickHeld = false;
    }

    // The framework delivers double clicks of the right button too (a second right-click while the
    // learn menu is open is one); only a left double-click reaches the widget (a slider's reset).
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu() && ! e.mods.isRightButtonDown())
            T::mouseDoubleClick (e);
    }
};

// The menu texts of a MIDI-learn row: the target's name, and its binding ("Ch 1 CC 7 (absolute)").
juce::String midiTargetDisplayName (const MidiLearnManager& manager, int index);
juce::String midiBindingText (const MidiLearnManager& manager, int index);
