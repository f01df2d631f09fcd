#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class MessageLabel;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Opens dialog with open() (no nested event loop) and completes with its result code once it
// finishes; a dialog destroyed before it finishes counts as rejected. The caller still owns the
// dialog and deletes it (deleteLater) when done with it.
QCoro::Task<int> openDialog(QDialog* dialog);

// Gives the keyboard to the first input under root in focus-chain order (a line field, a
// drop-down, a number field, a multi-line field or a check box that is visible, enabled and takes
// Tab focus), as Tab would: a filled-in line's text is selected. False when there is none.
bool focusFirstInput(QWidget* root);

// What taking a question's accept button does: nothing that cannot be undone, or something that
// cannot (deleting, deactivating, cancelling an appointment, restoring over the live data, clearing).
enum class Consequence { Undoable, Irreversible };

// The application's dialog frame: a title, the caller's fields, an error line and the buttons at
// the end of the row. It opens over its window (a picker opened from a dialog, over that dialog) as
// tall as its content at its width (a wrapped message's lines), its window put up with the size and
// place it keeps, and placed there again should a window manager move it as it first shows; it is
// wide enough for its title and never wider or taller than its window: the fields scroll, the
// buttons stay in view. An optional submit step runs
// on the accept button: the dialog closes as accepted only when it answers true, otherwise it stays open
// (with the error line it set). While the step runs the buttons are disabled and the dialog cannot be
// dismissed. As it first shows, its buttons move to the end of the Tab order and the keyboard goes to the
// first input (focusFirstInput), or to the accept button when there is none (to the reject button
// when accepting cannot be undone); a field the caller gave the focus before keeps it. Enter on a
// focused button presses that button (the keyboard policy), Enter in a one-line field the accept one.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, QWidget* parent);

    // Where the caller puts its content; it scrolls where the dialog's window has no room for it.
    QVBoxLayout* body() const { return m_body; }
    // A caption above field, added to the body; returns the caption.
    QLabel* addField(const QString& caption, QWidget* field);
    // Button texts; an empty reject text leaves that button out.
    void setButtons(const QString& acceptText, const QString& rejectText);
    // A further text button between the reject and the accept button; the caller connects it.
    QPushButton* addButton(const QString& text);
    // Accepting cannot be undone: the dialog opens with the keyboard on its reject button.
    void setConsequence(Consequence consequence) { m_consequence = consequence; }
    // The step run on accept. It outlives nothing: check a QPointer to the dialog after awaiting.
    void setSubmit(std::function<QCoro::Task<bool>()> submit) { m_submit = std::move(submit); }

    // The line inside the dialog (plain text); empty hides it.
    void setError(const QString& text);
    QString error() const;
    bool isBusy() const { return m_busy; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* rejectButton() const { return m_reject; }

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> buttonsInReadingOrder() const;
    // Moves buttons, in their order, to the end of the Tab order.
    void placeButtonsLast(const QList<QWidget*>& buttons);
    void onAccept();
    QCoro::Task<> runSubmit();
    void setBusy(bool busy);
    // At least as wide as the title on one line, never wider than its window.
    void fitWidth();
    // As tall as its content, within its window (the screen, for a dialog without one).
    void fitHeight();
    // The program's window the dialog stands on; null for a dialog without one.
    const QWidget* programWindow() const;
    // The room the dialog has: its window's, or the screen's, less a margin around it.
    QSize room() const;

    static constexpr int kMinimumWidth = 360;
    // Between the dialog and its window's edges, at the most.
    static constexpr int kWindowMargin = 16;

    QLabel* m_title;
    QVBoxLayout* m_body;
    MessageLabel* m_error;
    QPushButton* m_accept;
    QPushButton* m_reject;
    QHBoxLayout* m_buttons;
    std::function<QCoro::Task<bool>()> m_submit;
    Consequence m_consequence = Consequence::Undoable;
    bool m_busy = false;
    bool m_shown = false;
    bool m_placing = false;  // shown, not yet painted where it stands: placed again as it settles
    bool m_placed = false;   // painted once
    bool m_moving = false;   // moved by its own placing
};

// A multi-line text field as tall as lines lines; Tab moves the focus on instead of typing a tab.
QPlainTextEdit* makeNoteField(int lines, QWidget* parent);

// Asks a question; true when the user takes the accept button. A question whose accept cannot be
// undone opens with the keyboard on its reject button, so a stray Enter or Space cancels.
QCoro::Task<bool> confirmAction(QWidget* parent, const QString& title, const QString& message,
                                const QString& acceptText, const QString& rejectText,
                                Consequence consequence = Consequence::Undoable);
