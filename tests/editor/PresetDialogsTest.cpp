/*
 * Drives the save and remove dialogs of the preset bar the way a user would. DialogRig holds a
 * processor and an editor whose store uses a temporary folder, and it finds the open ModalOverlay
 * among the editor's children. The tests open a dialog by button or handler, answer it with
 * finish() or finishTextInput(), and check the next dialog's text, the files, the label and the
 * sound. Button clicks need pump() first, while the handlers open their dialog at once.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/PresetMenu.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace presets = korvex::presets;

namespace
{
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// The folder is removed in the destructor body, after the editor is gone and the queue has been
// emptied, so late messages still find it. Write access is restored first because one test takes
// it away.
struct DialogRig
{
    DialogRig()
    {
        folder.createDirectory();
        base.reset (p.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
        editor->presets().folder = folder;
    }
    ~DialogRig()
    {
        p.editorBeingDeleted (base.get());
        base.reset();
        pump();
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }
    // The open dialog on top, if any.
    ModalOverlay* dialog() const
    {
        // JUCE keeps the front-most child last, so the search runs backwards. An overlay that has
        // finished can still be a child until the queue runs, and skipping it lets a dialog opened
        // from its callback be found.
        for (int i = editor->getNumChildComponents(); --i >= 0;)
            if (auto* o = dynamic_cast<ModalOverlay*> (editor->getChildComponent (i)); o != nullptr && ! o->hasFinished())
                return o;
        return nullptr;
    }
    juce::String dialogText() const
    {
        // Gives "title: text", where the text is the message, or the field's content for a dialog
        // that asks for a name. With no dialog open it gives "none", so a failed check prints
        // something readable.
        auto* d = dialog();
        return d == nullptr ? juce::String ("none")
                            : d->titleLabel().getText() + ": " + (d->isMessageKind() ? d->messageLabel().getText() : d->textField().getText());
    }
    float output() { return p.apvts.getRawParameterValue ("output")->load(); }
    void setOutput (float v)
    {
        auto* q = p.apvts.getParameter ("output");
        q->setValueNotifyingHost (q->convertTo0to1 (v));
    }

    KorvexAudioProcessor p;
    juce::File folder = juce::File::createTempFile ("presetdialogs");
    std::unique_ptr<juce::AudioProcessorEditor> base;
    KorvexAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST (PresetDialogs, SaveAsksForANameAndConfirmsAnOverwrite)
{
    DialogRig rig;
    auto& store = rig.editor->presets();
    rig.editor->loadPresetById (presets::defaultMenuId);
    rig.editor->presetBarButton (3).triggerClick();
    pump();
    EXPECT_EQ (rig.dialogText(), "Save Preset: "); // from Default, an empty field
    // Accepting the empty field saves under "untitled".
    rig.dialog()->finishTextInput (true);
    pump();
    EXPECT_TRUE (rig.folder.getChildFile ("untitled.preset").existsAsFile());
    EXPECT_EQ (rig.editor->presetLabel().getText(), "UNTITLED");

    rig.setOutput (2.0f);
    rig.editor->onPresetSaveClicked();
    ASSERT_NE (rig.dialog(), nullptr);
    EXPECT_EQ (rig.dialog()->textField().getText(), "untitled");
    rig.dialog()->textField().setText ("My Tone");
    rig.dialog()->finishTextInput (true);
    pump();
    const auto mine = rig.folder.getChildFile ("My Tone.preset");
    ASSERT_TRUE (mine.existsAsFile());
    // Kept to tell later whether the file was rewritten; it holds an output of 2, while the
    // overwrite below would store -3.
    const auto saved = mine.loadFileAsString();

    // The same name again: the overwrite question, opened from the name dialog's own callback.
    rig.setOutput (-3.0f);
    struct Case { bool overwrite; bool changed; };
    // Declining comes first, so the file still equals the saved text when the accepted overwrite
    // is tried.
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        // The field already holds the current name "My Tone", so accepting it unchanged leads
        // straight to the overwrite question.
        rig.editor->onPresetSaveClicked();
        rig.dialog()->finishTextInput (true);
        EXPECT_EQ (rig.dialogText(), "Overwrite preset?: A preset named \"My Tone\" already exists. Overwrite?");
        rig.dialog()->finish (c.overwrite);
        pump();
        EXPECT_EQ (rig.dialog(), nullptr);
        EXPECT_EQ (mine.loadFileAsString() != saved, c.changed) << c.overwrite;
        EXPECT_EQ (store.currentPresetName, "My Tone");
    }
    // Cancel writes nothing.
    rig.editor->onPresetSaveClicked();
    rig.dialog()->textField().setText ("Other");
    rig.dialog()->finishTextInput (false);
    pump();
    EXPECT_FALSE (rig.folder.getChildFile ("Other.preset").exists());
}

TEST (PresetDialogs, AFailedSaveSaysSoAndLosesNothing)
{
    DialogRig rig;
    auto& store = rig.editor->presets();
    ASSERT_TRUE (rig.editor->writePresetFile (store.fileForName ("Kept"), "Kept"));
    rig.setOutput (4.0f);
    // No file can be created under /proc/self, even by root, so this case runs for any user; the
    // read-only folder works only for the others.
    std::vector<juce::File> folders { juce::File ("/proc/self") };
    if (geteuid() != 0)
    {
        ASSERT_TRUE (rig.folder.setReadOnly (true));
        folders.push_back (rig.folder);
    }
    for (const auto& folder : folders)
    {
        store.folder = folder;
        rig.editor->onPresetSaveClicked();
        ASSERT_NE (rig.dialog(), nullptr);
        rig.dialog()->textField().setText ("New One");
        rig.dialog()->finishTextInput (true);
        // Only the start is compared, because the message may go on after the name.
        EXPECT_TRUE (rig.dialogText().startsWith ("Save Preset: Could not save the preset \"New One\"")) << rig.dialogText();
        rig.dialog()->finish (true);
        pump();
        EXPECT_FALSE (store.fileForName ("New One").exists());
        EXPECT_EQ (store.folder, folder); // never moved to another folder
        EXPECT_EQ (rig.editor->presetLabel().getText(), "KEPT");
        EXPECT_NEAR (rig.output(), 4.0f, 1e-6f);
    }
}

TEST (PresetDialogs, RemoveConfirmsDeletesAndSaysWhyNot)
{
    DialogRig rig;
    auto& store = rig.editor->presets();
    struct Case { std::function<void()> make; const char* says; };
    // Removal is refused with a different reason for Default and for a built-in preset; both are
    // made current just before the click.
    const Case refusals[] = {
        { [&] { rig.editor->loadPresetById (presets::defaultMenuId); }, "Remove Preset: No user preset is currently loaded." },
        { [&] { rig.editor->loadPresetById (presets::firstFactoryMenuId + 2); },
          "Remove Preset: The current preset is not a user preset and cannot be removed." },
    };
    for (const auto& c : refusals)
    {
        c.make();
        rig.editor->presetBarButton (4).triggerClick();
        pump();
        EXPECT_EQ (rig.dialogText(), c.says);
        rig.dialog()->finish (true);
        pump();
    }

    ASSERT_TRUE (rig.editor->writePresetFile (store.fileForName ("Gone Soon"), "Gone Soon"));
    // Moves the output off its default, so that the fall back to Default after the removal shows
    // as a return to 0.
    rig.setOutput (3.0f);
    rig.editor->onPresetRemoveClicked();
    EXPECT_EQ (rig.dialogText(), "Remove Preset: Are you sure you want to remove \"Gone Soon\"?");
    rig.dialog()->finish (false);
    pump();
    EXPECT_TRUE (store.fileForName ("Gone Soon").existsAsFile());
    rig.editor->onPresetRemoveClicked();
    rig.dialog()->finish (true);
    pump();
    EXPECT_FALSE (store.fileForName ("Gone Soon").exists());
    EXPECT_EQ (rig.editor->presetLabel().getText(), "DEFAULT");
    EXPECT_NEAR (rig.output(), 0.0f, 1e-6f);

    // A delete that fails says so and changes nothing.
    rig.setOutput (3.0f);
    // Set by hand, since the system file was never loaded as a preset; the message quotes this
    // name.
    store.currentPresetName = "status";
    rig.editor->deleteCurrentUserPreset (true, juce::File ("/proc/self/status"));
    EXPECT_EQ (rig.dialogText(), "Remove Preset: Could not remove the preset \"status\".");
    EXPECT_NEAR (rig.output(), 3.0f, 1e-6f);
    // Closes the message before the rig takes the editor down.
    rig.dialog()->finish (true);
    pump();
}
