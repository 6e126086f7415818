#pragma once

#include <JuceHeader.h>

#include <functional>

class KorvexAudioProcessorEditor;

// A label that opens its url when clicked (any button).
class LinkLabel : public juce::Label
{
public:
    LinkLabel (const juce::String& text, const juce::String& url);

    void mouseDown (const juce::MouseEvent&) override;

    const juce::String& getUrl() const noexcept { return url; }
    // What a click does with the url; the system's browser unless replaced.
    std::function<void (const juce::String&)> openUrl;

private:
    juce::String url;
};

// The page about the product over the whole editor: the editor veiled, a frosted glass panel with
// centred lines. A click outside the link, or Escape, closes it. It owns itself: create it with `new`
// and keep no pointer; closing hides it and posts its deletion, and the editor deletes one still open
// when it closes.
class InfoOverlay : public juce::Component,
                    public juce::KeyListener,
                    public juce::ComponentListener
{
public:
    struct Line
    {
        juce::String text;
        float size = 0.0f; // design units
        bool isLink = false;
        juce::String url;  // empty: a link opens its own text
    };
    static std::vector<Line> lineTable();

    InfoOverlay (KorvexAudioProcessorEditor& editor, juce::Rectangle<int> designArea);
    ~InfoOverlay() override;

    void close();
    bool isClosing() const noexcept { return closing; }

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void createLines();
    void layoutLines();

    int numLines() const noexcept { return labels.size(); }
    juce::Label* line (int index) const noexcept { return labels[index]; }
    // The glass panel behind the lines, in the overlay's pixels.
    juce::Rectangle<float> panelArea() const;
    juce::Rectangle<int> pixelArea() const noexcept { return pixelRect; }
    int lineGap() const noexcept;

private:
    float editorScale() const noexcept;

    juce::Component::SafePointer<KorvexAudioProcessorEditor> editor;
    juce::Rectangle<int> designRect, pixelRect;
    juce::Image backdrop;
    juce::OwnedArray<juce::Label> labels;
    std::vector<float> lineSizes;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoOverlay)
};
