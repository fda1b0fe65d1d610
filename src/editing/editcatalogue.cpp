/*
 * Holds the editor's edit tables as function-local statics, built on first use and returned by
 * reference, so the row pointers that the find functions hand out and callers keep stay valid for
 * the rest of the program. The lookups walk a table in order, compare ids exactly, and return the
 * first matching row or nullptr.
 */
#include "editing/editcatalogue.h"

#include "editing/imageops.h"

// The photo's size is not read, so this rule still enables a command while no photo is shown.
bool enabledWhenIdle(const EditorState &state)
{
    return !state.operationOpen && !state.busy;
}

// Rows are in menu order, and the sixth field is the tool bar place: the bar starts with Sharpen
// (1) and ends with Flip vertical (10), while Edge detection (0) stays off it. The lambdas capture
// nothing, so each converts to the plain function pointer a row holds while fixing the amount of
// one press.
const std::vector<OneClickEdit> &oneClickEdits()
{
    using G = EditGroup;
    // Contrast and brightness move by the same small amount at each press;
    // the amounts never grow, so five presses are five equal steps.
    static const std::vector<OneClickEdit> edits = {
        { "ContrastUp", "Contrast up", "Contrast up", "contrast-up", G::Tone, 2,
            [](const QImage &i) { return ImageOps::contrast(i, 2.0); } },
        { "ContrastDown", "Contrast down", "Contrast down", "contrast-down", G::Tone, 3,
            [](const QImage &i) { return ImageOps::contrast(i, -2.0); } },
        { "BrightUp", "Brighter", "Make the photo brighter", "bright-up", G::Tone, 4,
            [](const QImage &i) { return ImageOps::brightness(i, 2); } },
        { "BrightDown", "Darker", "Make the photo darker", "bright-down", G::Tone, 5,
            [](const QImage &i) { return ImageOps::brightness(i, -2); } },
        { "AutoSharp", "Sharpen", "Make the photo sharper", "sharpenimage", G::Filter, 1,
            [](const QImage &i) { return ImageOps::autoSharpen(i); } },
        { "GrayScale", "Greyscale", "Turn the photo into shades of grey", "grayscale", G::Filter, 6,
            &ImageOps::grayscale },
        { "EdgeDetection", "Edge detection", "Edge detection", "edge-detect", G::Filter, 0, &ImageOps::edgeDetect },
        { "Rotate90_1", "Rotate clockwise", "90 degrees clockwise", "object-rotate-right", G::Turn, 8,
            &ImageOps::rotate90Clockwise, true },
        { "Rotate90_2", "Rotate anticlockwise", "90 degrees anticlockwise", "object-rotate-left", G::Turn, 7,
            &ImageOps::rotate90CounterClockwise, true },
        { "FlipH", "Flip horizontal", "Flip horizontal", "object-flip-horizontal", G::Turn, 9,
            &ImageOps::flipHorizontal },
        { "FlipV", "Flip vertical", "Flip vertical", "object-flip-vertical", G::Turn, 10, &ImageOps::flipVertical },
    };
    return edits;
}

// The parameter runs from 0 to 255 and starts at 150, so each opening of the window starts from
// the same threshold.
const std::vector<ParamEdit> &paramEdits()
{
    // The parameter keeps its old spelling ("Threadhold"): its controls are
    // named after it, and translations address them by those names.
    static const std::vector<ParamEdit> edits = {
        { "Blackwhite", "Black/White", "Black/White", "black-white", "Threadhold", "BW", "Threshold value (0..255):",
            "Pixels lighter than the threshold turn white, the others black", 0, 255, 150, &ImageOps::threshold },
    };
    return edits;
}

// The comparison is exact and case-sensitive, so an id that differs only in case gives nullptr;
// callers must check before dereferencing.
const OneClickEdit *findOneClickEdit(const QString &id)
{
    for (const OneClickEdit &edit : oneClickEdits()) {
        if (id == QLatin1String(edit.id))
            return &edit;
    }
    return nullptr;
}

// Searches in table order like findOneClickEdit; with a single row, any id other than "Blackwhite"
// gives nullptr.
const ParamEdit *findParamEdit(const QString &id)
{
    for (const ParamEdit &edit : paramEdits()) {
        if (id == QLatin1String(edit.id))
            return &edit;
    }
    return nullptr;
}
