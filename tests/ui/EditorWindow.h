#pragma once

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "XInput.h"

#include <unistd.h>

// The processor's editor as a top-level window at the screen's top-left corner, closed the way a
// host closes it (the processor is told first).
class EditorWindow
{
public:
    EditorWindow (KorvexAudioProcessor& p, juce::Point<int> size, int page) : processor (p)
    {
        owned.reset (p.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (owned.get());
        if (editor == nullptr)
            return;
        // The pointer where no editor reaches (the screen's far corner), so no hover state left by
        // an earlier run shows in a snapshot.
        xinput::moveTo ({ 2399, 1499 });
        editor->setSize (size.x, size.y);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        if (page != 1)
            editor->showPage (page);
        // Input sent before the server maps the window goes to the root window.
        xinput::run ({ "search", "--sync", "--onlyvisible", "--pid", juce::String (static_cast<int> (getpid())) });
    }

    ~EditorWindow() { close(); }

    void close()
    {
        if (owned == nullptr)
            return;
        processor.editorBeingDeleted (owned.get());
        owned.reset();
        editor = nullptr;
    }

    KorvexAudioProcessorEditor* operator->() const noexcept { return editor; }
    KorvexAudioProcessorEditor* get() const noexcept { return editor; }

    // An editor point on the X screen.
    juce::Point<int> screen (juce::Point<int> local) const { return editor->localPointToGlobal (local); }

private:
    KorvexAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    KorvexAudioProcessorEditor* editor = nullptr;
};
