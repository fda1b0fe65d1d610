#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

/**
 * The photo editor's edits, each declared once: the editor window builds its
 * commands, menus and tool bar from these rows, the edit engine applies
 * them, the tests and the edits benchmark go through them all.
 *
 * A row's id names everything made from it: the editor's command is "act" +
 * id and its tool bar button "btn" + id, so the window's language file
 * (uFrmEditImage.lng) translates the command under "act<id>.Caption" and
 * "act<id>.Hint". The English caption and hint here are the texts shown
 * when no language file says otherwise.
 */

/** What the editor is doing, as the rules for enabling an edit read it. */
struct EditorState
{
    /** An interactive edit (a drawn line or box, a selection, a preview) is open. */
    bool operationOpen = false;
    /** An edit is running. */
    bool busy = false;
    /** The size of the photo shown; empty while none is. */
    QSize imageSize;
};

/** When an edit's command is enabled. */
using EditEnableRule = bool (*)(const EditorState &state);

/** Enabled while no edit runs and no interactive edit is open: the rule of every edit so far. */
bool enabledWhenIdle(const EditorState &state);

/**
 * Where a one-click edit appears in the editor's menus: tone and filter edits
 * under Edit, in two sections in that order; turns and flips under Rotate.
 * On the tool bar the turns form a group of their own after the others.
 */
enum class EditGroup { Tone, Filter, Turn };

/** An edit that needs nothing but a click: each press writes one step. */
struct OneClickEdit
{
    /** Stable name, also of the command and its texts in the language file ("ContrastUp"). */
    const char *id;
    const char *caption;
    /** Tool tip, and the status text while the edit runs. */
    const char *hint;
    /** The icon's name among the program's icons (data/icons/<icon>.svg). */
    const char *icon;
    EditGroup group;
    /** The place among the tool bar's edit buttons, counted from 1; 0 keeps it off the tool bar. */
    int toolBarOrder;
    /** The pure operation on the whole photo (see ImageOps). */
    QImage (*apply)(const QImage &image);
    /** True when the result is the photo turned a quarter: its horizontal and vertical resolution swap. */
    bool swapsAxes = false;
    EditEnableRule enabled = enabledWhenIdle;
};

/**
 * An edit with one whole-number parameter, chosen while a live preview shows
 * its result: the editor opens a bar for the parameter (a field with an
 * up-down and a track bar), previews each value the user lets rest, and
 * writes one step on submit.
 */
struct ParamEdit
{
    /** Stable name, also of the command and its texts in the language file ("Blackwhite"). */
    const char *id;
    const char *caption;
    /** Tool tip, and the status text while the submitted edit runs. */
    const char *hint;
    const char *icon;
    /**
     * Names the parameter bar's controls: "pnl", "lbl", "edt", "ud" and
     * "trckbr" followed by it (the language file's keys for the label).
     */
    const char *parameterName;
    /** Names the bar's buttons "btnSubmit" and "btnCancel" followed by it, and its preview timer "tmr" + it. */
    const char *shortName;
    /** The label before the parameter's field. */
    const char *parameterCaption;
    /** The status text while a preview runs; the value follows it. */
    const char *previewStatus;
    /** The range of the up-down and the track bar; the field itself takes any whole number. */
    int minimum;
    int maximum;
    /** The value each opening of the window starts from. */
    int initial;
    /** The pure operation at a value of the parameter. */
    QImage (*apply)(const QImage &image, int value);
    EditEnableRule enabled = enabledWhenIdle;
};

/** Every one-click edit, in the order of the editor's menus. */
const std::vector<OneClickEdit> &oneClickEdits();

/** Every edit with a live preview, in the order of the editor's tool bar. */
const std::vector<ParamEdit> &paramEdits();

/** The one-click edit of that id, or nullptr. */
const OneClickEdit *findOneClickEdit(const QString &id);

/** The edit with a live preview of that id, or nullptr. */
const ParamEdit *findParamEdit(const QString &id);
