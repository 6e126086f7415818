// The pedal-board page: the slot model kept in step with "pedalChain", board edits, the mouse and
// the overlays drawn beneath the pedal panels.
#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace board = korvex::board;

namespace
{
juce::Colour whiteWithAlpha (int alpha)
{
    // The cast selects the 0 to 255 overload of withAlpha; the float overload expects 0 to 1.
    return juce::Colours::white.withAlpha (static_cast<juce::uint8> (alpha));
}

// A lifted pedal: its picture and its shadow drawn faint.
constexpr float liftedPictureOpacity = 80.0f / 255.0f, liftedShadowOpacity = 48.0f / 255.0f;
} // namespace

juce::Rectangle<int> KorvexAudioProcessorEditor::boardToEditorBounds (juce::Rectangle<int> boardRect) const
{
    return boardToEditor (boardRect);
}

juce::Point<int> KorvexAudioProcessorEditor::toBoardPoint (juce::Point<int> editorPixel) const
{
    return board::toBoardPoint (toDesignPoint (editorPixel));
}

std::array<int, board::numPedals> KorvexAudioProcessorEditor::pedalPanelWidths() const
{
    std::array<int, board::numPedals> widths {};
    // A pedal without a panel counts as a full slot wide, so its buttons still have a place to be
    // hit.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = pedalDevices[i] != nullptr ? pedalDevices[i]->pageBounds.getWidth() : board::slotWidth;
    return widths;
}

juce::Rectangle<int> KorvexAudioProcessorEditor::pedalPageBounds (int pedal) const
{
    if (pedal < 0 || pedal >= board::numPedals || pedalDevices[static_cast<size_t> (pedal)] == nullptr)
        return {};
    return pedalDevices[static_cast<size_t> (pedal)]->pageBounds;
}

board::Hit KorvexAudioProcessorEditor::hitTestPedalBoard (juce::Point<int> boardPoint) const
{
    return board::hitTest (boardPoint, boardSlots, pedalPanelWidths());
}

void KorvexAudioProcessorEditor::syncPedalSlotsFromChain()
{
    // During a hold boardSlots may contain a reorder that has not been written yet, and decoding
    // the parameter now would overwrite it.
    if (draggedPedal >= 0)
        return;
    const auto* value = processor.apvts.getRawParameterValue ("pedalChain");
    if (value == nullptr)
        return;
    const int c = static_cast<int> (std::lround (value->load()));
    if (c == lastChainCode)
        return;
    // The code is remembered before it is limited to 16 bits, so an out-of-range value also
    // compares equal next time and is not decoded again.
    lastChainCode = c;
    boardSlots = decodePedalChain (juce::jlimit (0, 65535, c), 16);
    boardHover = {};
    layoutPedalBoard();
}

void KorvexAudioProcessorEditor::writePedalBoardParameters()
{
    const auto values = board::parameterValues (boardSlots);
    // Recorded before the host is notified, so a synchronisation that reads this code back finds
    // nothing new and leaves the board and its hover alone.
    lastChainCode = values[0];
    // Every parameter in a gesture of its own, the four open together: one edit for the host.
    std::array<juce::RangedAudioParameter*, 4> params {};
    // An identifier that is absent or of another type gives null here, and each loop below skips
    // it.
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (board::parameterIds()[i]));
    for (auto* p : params)
        if (p != nullptr)
            p->beginChangeGesture();
    for (size_t i = 0; i < params.size(); ++i)
        if (auto* p = params[i])
        {
            // The code is a plain value while the host takes 0 to 1, so it is limited and snapped
            // in the parameter's own range before it is converted.
            const auto& range = p->getNormalisableRange();
            const float plain = range.snapToLegalValue (juce::jlimit (range.start, range.end, static_cast<float> (values[i])));
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
    for (auto* p : params)
        if (p != nullptr)
            p->endChangeGesture();
}

// Puts a pedal into a slot, replacing what stands there. A pedal already on the board is refused,
// which keeps each pedal in at most one slot; slotOf depends on that because it returns the first
// match.
void KorvexAudioProcessorEditor::placePedalInSlot (int slot, int pedal)
{
    if (slot < 0 || slot >= board::numSlots || pedal < 0 || pedal >= board::numPedals || board::slotOf (boardSlots, pedal) >= 0)
        return;
    // Read before the slot is overwritten, as the replaced pedal still has to be switched off
    // afterwards.
    const int old = boardSlots[static_cast<size_t> (slot)];
    boardSlots[static_cast<size_t> (slot)] = pedal;
    writePedalBoardParameters();
    if (old >= 0)
        setBoolParameter (board::onParameterId (old), false);
    setBoolParameter (board::onParameterId (pedal), true);
    boardHover = {};
    layoutPedalBoard();
}

void KorvexAudioProcessorEditor::removePedalFromSlot (int slot)
{
    if (slot < 0 || slot >= board::numSlots || boardSlots[static_cast<size_t> (slot)] < 0)
        return;
    // Taken before the slot is cleared, because the index is needed to switch the pedal off.
    const int pedal = boardSlots[static_cast<size_t> (slot)];
    boardSlots[static_cast<size_t> (slot)] = -1;
    writePedalBoardParameters();
    setBoolParameter (board::onParameterId (pedal), false);
    boardHover = {};
    // The hover is reset directly and not through setBoardHover, so the pointing hand has to be
    // put back here.
    setMouseCursor (juce::MouseCursor::NormalCursor);
    layoutPedalBoard();
}

// Brings each panel into line with boardSlots: its place, its visibility and its controls. A pedal
// being moved has its panel hidden, because paintDevicePages draws the lifted picture instead.
// Bounds and visibility are set just when they differ, so repeated calls during a drag do not move
// or show panels again.
void KorvexAudioProcessorEditor::placePedalPanels()
{
    const bool dragging = draggedPedal >= 0 && dragMoved;
    for (int i = 0; i < board::numPedals; ++i)
    {
        auto* panel = pedalDevices[static_cast<size_t> (i)].get();
        if (panel == nullptr)
            continue;
        const int slot = board::slotOf (boardSlots, i);
        const bool shown = currentPage == pedalPage && slot >= 0 && ! (dragging && draggedPedal == i);
        if (shown)
        {
            const auto bounds = boardToEditorBounds (board::pedalSlotBounds (slot, panel->pageBounds));
            if (panel->getBounds() != bounds)
                panel->setBounds (bounds);
        }
        if (panel->isVisible() != shown)
            panel->setVisible (shown);
        if (shown)
            panel->refreshControls();
    }
}

// The step to call after boardSlots or the drag state has changed: panels are placed first, then
// the area beneath them is marked for painting.
void KorvexAudioProcessorEditor::layoutPedalBoard()
{
    placePedalPanels();
    repaintPedalBoard();
}

void KorvexAudioProcessorEditor::repaintPedalBoard()
{
    repaintBoardAreas (toEditorBounds (board::repaintArea()));
}

void KorvexAudioProcessorEditor::repaintBoardAreas (const juce::RectangleList<int>& areas)
{
    for (const auto& area : areas)
    {
        // The area is also collected here, and takeBoardRepaintArea hands the collection over and
        // empties it in one step.
        boardRepaintArea.add (area);
        repaint (area);
    }
}

juce::RectangleList<int> KorvexAudioProcessorEditor::takeBoardRepaintArea()
{
    return std::exchange (boardRepaintArea, {});
}

juce::Rectangle<int> KorvexAudioProcessorEditor::pedalPaintArea (int pedal, juce::Rectangle<int> area) const
{
    if (pedal < 0 || pedal >= board::numPedals || pedalDevices[static_cast<size_t> (pedal)] == nullptr)
        return area;
    const auto shadow = pedalDevices[static_cast<size_t> (pedal)]->pedalShadowArea (area);
    // The extra pixel covers soft edges that fall just outside the whole-pixel bounds.
    return (shadow.isEmpty() ? area : area.getUnion (shadow)).expanded (1);
}

juce::Rectangle<int> KorvexAudioProcessorEditor::liftedPedalArea() const
{
    // Depends on dragBoardX, so a move has to ask for it once before and once after the position
    // changes to cover both places.
    return pedalPaintArea (draggedPedal, dragRectangle());
}

juce::Rectangle<float> KorvexAudioProcessorEditor::emptySlotMark (int slot) const
{
    const float s = designCanvas.scale;
    const auto r = boardToEditorBounds (board::emptySlotBounds (slot)).toFloat();
    // Half the length of the plus sign's bars; paintEmptySlot uses the same 34 * scale, and the
    // two must agree or parts of the mark would stay unpainted.
    const float a = 34.0f * s;
    return { r.getCentreX() - a, r.getCentreY() - a, 2 * a, 2 * a };
}

void KorvexAudioProcessorEditor::addSlotArea (juce::RectangleList<int>& areas, int slot) const
{
    const int pedal = boardSlots[static_cast<size_t> (slot)];
    // The slot of a pedal being moved is drawn as an empty outline, so it falls through to the
    // outline's areas.
    if (pedal >= 0 && ! (pedal == draggedPedal && dragMoved))
    {
        areas.add (pedalPaintArea (pedal, boardToEditorBounds (board::pedalSlotBounds (slot, pedalPageBounds (pedal)))));
        return;
    }
    // The outline's edges (as deep as its rounded corners) and the mark inside.
    const auto r = boardToEditorBounds (board::emptySlotBounds (slot)).expanded (3);
    // The corner radius is 0.03 of the height, so a height of 790 gives ceil (23.7) + 6 = 30. Four
    // strips of this depth leave the unchanged middle out of the repaint.
    const int edge = static_cast<int> (std::ceil (0.03f * static_cast<float> (r.getHeight()))) + 6;
    areas.add (r.withHeight (edge));
    areas.add (r.withTop (r.getBottom() - edge));
    areas.add (r.withWidth (edge));
    areas.add (r.withLeft (r.getRight() - edge));
    areas.add (emptySlotMark (slot).getSmallestIntegerContainer().expanded (2));
}

juce::RectangleList<int> KorvexAudioProcessorEditor::dragStartAreas() const
{
    // The lifted pedal leaves its slot for an outline, every slot's buttons (and a hovered one's
    // caption) go, the empty slots' marks dim.
    juce::RectangleList<int> areas;
    // Must run while boardHover and the slot order are still those last painted, since the areas
    // to clear are derived from them.
    const int from = board::slotOf (boardSlots, draggedPedal);
    if (from >= 0)
    {
        areas.add (pedalPaintArea (draggedPedal, boardToEditorBounds (board::pedalSlotBounds (from, pedalPageBounds (draggedPedal)))));
        areas.add (boardToEditorBounds (board::emptySlotBounds (from)).expanded (3));
    }
    for (int slot = 0; slot < board::numSlots; ++slot)
    {
        const int pedal = boardSlots[static_cast<size_t> (slot)];
        if (pedal >= 0)
        {
            const int width = pedalPageBounds (pedal).getWidth();
            auto strip = board::slotButtonBounds (slot, 0, width).getUnion (board::slotButtonBounds (slot, 1, width));
            if (boardHover.slot == slot)
                strip = strip.getUnion (board::buttonCaptionBounds (slot, width));
            areas.add (boardToEditorBounds (strip).expanded (2));
        }
        else if (boardHover.slot == slot)
        {
            // A hovered empty slot loses its bright outline and its caption as well, so it needs
            // more than the mark.
            areas.add (boardToEditorBounds (board::emptySlotBounds (slot)).expanded (3));
            areas.add (boardToEditorBounds (board::emptySlotCaptionBounds (slot)).expanded (2));
        }
        else
            areas.add (emptySlotMark (slot).getSmallestIntegerContainer().expanded (2));
    }
    return areas;
}

juce::Rectangle<int> KorvexAudioProcessorEditor::dragRectangle() const
{
    return boardToEditorBounds (board::pedalDragBounds (dragBoardX, pedalPageBounds (draggedPedal)));
}

bool KorvexAudioProcessorEditor::dropPedalHold()
{
    // Saved before the reset, because callers need to know whether the hold became a move. The
    // slot order is left as it is: mouseUp writes it and cancelPedalDrag reads the old one back.
    const bool moved = dragMoved;
    draggedPedal = -1;
    dragMoved = false;
    dragSnapshot = {};
    dragPicture = {};
    return moved;
}

void KorvexAudioProcessorEditor::makeDragPicture()
{
    // The lifted pedal's shadow and faint picture in one image: one blit per paint.
    dragPicture = {};
    auto* panel = draggedPedal >= 0 ? pedalDevices[static_cast<size_t> (draggedPedal)].get() : nullptr;
    if (panel == nullptr)
        return;
    // Only the size matters here; the position is added when the picture is painted.
    const auto r = dragRectangle().withZeroOrigin();
    // A snapshot of another size would need scaling, so the picture stays invalid and
    // paintDevicePages draws the shadow and the snapshot separately.
    if (dragSnapshot.isValid() && dragSnapshot.getBounds() != r)
        return;
    const auto shadow = panel->pedalShadowArea (r);
    const auto bounds = shadow.isEmpty() ? r : r.getUnion (shadow);
    if (bounds.isEmpty())
        return;
    dragPicture = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (dragPicture);
    // The shadow can reach left of or above the panel. If bounds start at (-10, -4), this shifts
    // the panel's corner to (10, 4) inside the image.
    g.setOrigin (-bounds.getPosition());
    g.setOpacity (liftedShadowOpacity);
    panel->drawPedalShadow (g, r);
    // Back to full opacity, because mouseDown has already multiplied the faintness into the
    // snapshot and it would otherwise be applied twice.
    g.setOpacity (1.0f);
    if (dragSnapshot.isValid())
        g.drawImageAt (dragSnapshot, 0, 0);
    // Painting adds this offset to the drag rectangle's corner, and uses the picture only while
    // the rectangle still has the size stored below.
    dragPictureOffset = bounds.getPosition();
    dragPictureFor = { r.getWidth(), r.getHeight() };
}

void KorvexAudioProcessorEditor::cancelPedalDrag()
{
    boardPress = {};
    if (draggedPedal < 0)
        return;
    // A reorder shown but never written: the next synchronisation reads the board back.
    if (dropPedalHold())
        lastChainCode = -1;
    // Has to follow dropPedalHold, since synchronisation returns early while a pedal is held.
    // After a hold that never moved lastChainCode still stands, so the board is decoded again only
    // if the parameter changed meanwhile.
    syncPedalSlotsFromChain();
    layoutPedalBoard();
}

void KorvexAudioProcessorEditor::setBoardHover (board::Hit target)
{
    // Mouse moves within one target end here, so they cause no repaint.
    if (target == boardHover)
        return;
    boardHover = target;
    setMouseCursor (boardHover.slot >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintPedalBoard();
}

void KorvexAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    board::Hit target;
    if (currentPage == pedalPage && draggedPedal < 0)
    {
        target = hitTestPedalBoard (toBoardPoint (e.getEventRelativeTo (this).getPosition()));
        // The body of an occupied slot is no hover target: it shows no highlight and keeps the
        // normal cursor, although it can be dragged.
        if (target.part < 0 && target.slot >= 0 && boardSlots[static_cast<size_t> (target.slot)] >= 0)
            target = {};
    }
    setBoardHover (target);
}

void KorvexAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (boardHover.slot >= 0 || boardHover.part >= 0)
        setBoardHover ({});
}

// Sorts a press into one of three outcomes. A popup click opens a menu at once, a press on a
// pedal's body starts a hold, and a press on a button or an empty slot is stored in boardPress for
// mouseUp to confirm. At most one of draggedPedal and boardPress is set afterwards.
void KorvexAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    boardPress = {};
    if (draggedPedal >= 0)
        cancelPedalDrag(); // a hold whose release never came
    if (currentPage != pedalPage)
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto boardPoint = toBoardPoint (position);
    const auto hit = hitTestPedalBoard (boardPoint);
    if (hit.slot < 0)
        return;
    const int pedal = boardSlots[static_cast<size_t> (hit.slot)];
    if (e.mods.isPopupMenu())
    {
        if (pedal >= 0)
            showPedalSlotMenu (hit.slot);
        else
            showAddPedalMenu (hit.slot);
        return;
    }
    if (hit.part < 0 && pedal >= 0)
    {
        // This is only a hold: the panel stays in place and visible until mouseDrag has passed the
        // threshold and set dragMoved.
        draggedPedal = pedal;
        auto* panel = pedalDevices[static_cast<size_t> (pedal)].get();
        // The snapshot has to be taken now, while the panel is still shown; once the drag moves,
        // placePedalPanels hides it.
        dragSnapshot = panel != nullptr && panel->isVisible() ? panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f) : juce::Image();
        // Drawn faint while it moves: its opacity goes into the picture once.
        if (dragSnapshot.isValid())
        {
            // The alpha can only be scaled in a format that has an alpha channel.
            dragSnapshot = dragSnapshot.convertedToFormat (juce::Image::ARGB);
            dragSnapshot.multiplyAllAlphas (liftedPictureOpacity);
        }
        // Keeps the grabbed point under the pointer. A press at board x 800 in slot 1 stores 800 -
        // 684 = 116, so a pointer at 1020 later puts the pedal's slot edge at 904, which is
        // nearest to slot 2.
        dragGrabOffset = boardPoint.x - board::slotX (hit.slot);
        dragBoardX = board::slotX (hit.slot);
        dragMoved = false;
        dragPressPosition = position;
        // Needs draggedPedal, dragBoardX and the faded snapshot, so it comes last.
        makeDragPicture();
        return;
    }
    boardPress = hit;
}

void KorvexAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedPedal < 0)
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    // Only what changes: the lifted pedal's old and new place, shadows included, and the slots it passes.
    juce::RectangleList<int> areas;
    if (! dragMoved)
    {
        // The distance is rounded first: 5.4 pixels counts as 5 and is still a click, 5.6 counts
        // as 6 and starts the move.
        if (juce::roundToInt (position.getDistanceFrom (dragPressPosition)) < board::dragThresholdPixels)
            return;
        // Collected before the hover is cleared below, because it reads boardHover to include the
        // caption that disappears.
        areas = dragStartAreas();
        dragMoved = true;
        boardHover = {};
        setMouseCursor (juce::MouseCursor::NormalCursor);
        placePedalPanels();
    }
    else
        areas.add (liftedPedalArea());
    // Limited to the left edges of the first and last slot, 266 to 1520, so the lifted pedal
    // cannot leave the row.
    dragBoardX = juce::jlimit (board::slotX (0), board::slotX (board::numSlots - 1), toBoardPoint (position).x - dragGrabOffset);
    const int from = board::slotOf (boardSlots, draggedPedal);
    // If the held pedal is in no slot, to equals from and the order is left alone.
    const int to = from >= 0 ? board::nearestSlot (dragBoardX) : from;
    if (to != from)
    {
        // The slots passed are added both before and after the move, since each may lose one
        // pedal's area and gain another's of a different size.
        for (int slot = juce::jmin (from, to); slot <= juce::jmax (from, to); ++slot)
            addSlotArea (areas, slot);
        // Changes the model and the display only; the parameters are written once, on release, so
        // the host does not receive each step.
        board::movePedal (boardSlots, from, to);
        placePedalPanels();
        for (int slot = juce::jmin (from, to); slot <= juce::jmax (from, to); ++slot)
            addSlotArea (areas, slot);
    }
    areas.add (liftedPedalArea());
    repaintBoardAreas (areas);
}

void KorvexAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (boardPress.slot >= 0)
    {
        // Cleared before anything else happens, so no stale press remains when a menu opens or the
        // page has changed.
        const auto press = std::exchange (boardPress, {});
        if (currentPage != pedalPage)
            return;
        const auto hit = hitTestPedalBoard (toBoardPoint (e.getEventRelativeTo (this).getPosition()));
        // The release must land on the slot and part that were pressed, so sliding off a button
        // cancels the click.
        if (hit != press)
            return;
        if (hit.part == 1)
            removePedalFromSlot (hit.slot);
        else if (hit.part == 0)
            showPedalSlotMenu (hit.slot);
        else if (boardSlots[static_cast<size_t> (hit.slot)] < 0)
            showAddPedalMenu (hit.slot);
        return;
    }
    if (draggedPedal < 0)
        return;
    // The hold ends before the layout, because the dragged panel stays hidden while draggedPedal
    // and dragMoved are set. A hold that never moved writes nothing.
    const bool moved = dropPedalHold();
    layoutPedalBoard();
    if (moved)
        writePedalBoardParameters();
}

void KorvexAudioProcessorEditor::visibilityChanged()
{
    onScreenCheckedMs = -1.0e9;
    // A hidden editor may not receive the release, so a hold is given up here and any unwritten
    // reorder is undone.
    if (! isVisible())
        cancelPedalDrag();
}

void KorvexAudioProcessorEditor::parentHierarchyChanged()
{
    onScreenCheckedMs = -1.0e9;
    // isShowing also turns false when a parent is hidden or the editor leaves its window, which
    // isVisible alone would not reveal.
    if (! isShowing())
        cancelPedalDrag();
}

// Paints what lies beneath the panels: outlines for empty slots and buttons for occupied ones.
// While a pedal is moved its slot gets a bare outline, the other pedals lose their buttons, and
// the lifted pedal is drawn last so that it lies over the slots.
void KorvexAudioProcessorEditor::paintDevicePages (juce::Graphics& g)
{
    if (currentPage != pedalPage)
        return;
    const bool dragging = draggedPedal >= 0 && dragMoved;
    for (int slot = 0; slot < board::numSlots; ++slot)
    {
        const int pedal = boardSlots[static_cast<size_t> (slot)];
        if (dragging && pedal == draggedPedal)
            paintEmptySlot (g, slot, true);
        else if (pedal < 0)
            paintEmptySlot (g, slot, false);
        else if (! dragging)
            paintSlotButtons (g, slot);
    }
    if (! dragging)
        return;
    const auto r = dragRectangle();
    // The prepared picture is used only at the size it was made for; after a change of scale the
    // slower path below draws the shadow and snapshot on their own.
    if (dragPicture.isValid() && dragPictureFor == juce::Point<int> (r.getWidth(), r.getHeight()))
    {
        g.setOpacity (1.0f);
        g.drawImageAt (dragPicture, r.getX() + dragPictureOffset.x, r.getY() + dragPictureOffset.y);
        return;
    }
    if (auto* panel = pedalDevices[static_cast<size_t> (draggedPedal)].get())
    {
        g.setOpacity (liftedShadowOpacity);
        panel->drawPedalShadow (g, r);
    }
    if (dragSnapshot.isValid())
    {
        g.setOpacity (1.0f);
        // Equal sizes are copied pixel for pixel; otherwise the snapshot is stretched to the
        // current rectangle.
        if (dragSnapshot.getBounds() == r.withZeroOrigin())
            g.drawImageAt (dragSnapshot, r.getX(), r.getY());
        else
            g.drawImage (dragSnapshot, r.toFloat());
    }
}

void KorvexAudioProcessorEditor::paintSlotButtons (juce::Graphics& g, int slot)
{
    const float s = designCanvas.scale;
    const int pedal = boardSlots[static_cast<size_t> (slot)];
    const int width = pedalPageBounds (pedal).getWidth();
    for (int part = 0; part < 2; ++part)
    {
        const auto r = boardToEditorBounds (board::slotButtonBounds (slot, part, width)).toFloat();
        const bool hovered = boardHover.slot == slot && boardHover.part == part;
        g.setColour (juce::Colour (hovered ? 0xe8303036u : 0xb018181bu));
        g.fillEllipse (r);
        g.setColour (whiteWithAlpha (hovered ? 217 : 89));
        g.drawEllipse (r.reduced (0.75f), 1.5f);
        g.setColour (whiteWithAlpha (hovered ? 255 : 178));
        // Sizes follow the button's width: at 34 pixels the half length d is 7.48 and the stroke t
        // is 2.55. The stroke stays at least 1.5 pixels so that the symbols remain visible at
        // small scales.
        const float w = r.getWidth(), cx = r.getCentreX(), cy = r.getCentreY(), d = 0.22f * w, t = juce::jmax (0.075f * w, 1.5f);
        if (part == 0)
        {
            // Two arrows in opposite directions, 0.55 * d above and below the centre, stand for
            // replacing.
            juce::Path arrows;
            arrows.addArrow ({ cx - d, cy - 0.55f * d, cx + d, cy - 0.55f * d }, t, 2.8f * t, 2.4f * t);
            arrows.addArrow ({ cx + d, cy + 0.55f * d, cx - d, cy + 0.55f * d }, t, 2.8f * t, 2.4f * t);
            g.fillPath (arrows);
        }
        else
        {
            g.drawLine (cx - d, cy - d, cx + d, cy + d, t);
            g.drawLine (cx - d, cy + d, cx + d, cy - d, t);
        }
    }
    // part is -1 when an empty slot is hovered, so the caption needs a hovered button.
    if (boardHover.slot == slot && boardHover.part >= 0)
    {
        g.setColour (whiteWithAlpha (204));
        g.setFont (juce::Font ("Arial", 17.5f * s, juce::Font::bold));
        g.drawText (boardHover.part == 0 ? "REPLACE" : "REMOVE", boardToEditorBounds (board::buttonCaptionBounds (slot, width)),
                    juce::Justification::centredRight, false);
    }
}

void KorvexAudioProcessorEditor::paintEmptySlot (juce::Graphics& g, int slot, bool outlineOnly)
{
    const float s = designCanvas.scale;
    const auto r = boardToEditorBounds (board::emptySlotBounds (slot)).toFloat();
    // While a pedal is moved no slot is highlighted, and the marks of empty slots drop from alpha
    // 89 to 46.
    const bool held = draggedPedal >= 0 && dragMoved;
    const bool hovered = ! outlineOnly && ! held && boardHover.slot == slot && boardHover.part < 0;
    g.setColour (whiteWithAlpha (hovered ? 0x66 : 0x30));
    g.drawRoundedRectangle (r, 0.03f * r.getHeight(), 3.0f);
    if (outlineOnly)
        return;
    g.setColour (whiteWithAlpha (hovered ? 204 : held ? 46 : 89));
    // The bars are rounded by half their thickness b, which is kept at 2 pixels or more.
    const float b = juce::jmax (6.0f * s, 2.0f), a = 34.0f * s, cx = r.getCentreX(), cy = r.getCentreY();
    g.fillRoundedRectangle (cx - a, cy - b / 2, 2 * a, b, b / 2);
    g.fillRoundedRectangle (cx - b / 2, cy - a, b, 2 * a, b / 2);
    if (hovered)
    {
        g.setColour (whiteWithAlpha (178));
        g.setFont (juce::Font ("Arial", 17.5f * s, juce::Font::bold));
        g.drawText ("ADD PEDAL", boardToEditorBounds (board::emptySlotCaptionBounds (slot)), juce::Justification::centredTop, false);
    }
}
