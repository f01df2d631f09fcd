#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Opens dialog with open() (no nested event loop) and completes with its result code once it
// finishes; a dialog destroyed before it finishes counts as rejected. The caller still owns the
// dialog and deletes it (deleteLater) when done with it.
QCoro::Task<int> openDialog(QDialog* dialog);

// The application's dialog frame: a title, the caller's fields, an error line and the buttons at
// the end of the row. An optional submit step runs on the accept button: the dialog closes as
// accepted only when it answers true, otherwise it stays open (with the error line it set).
// While the step runs the buttons are disabled and the dialog cannot be dismissed.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, QWidget* parent);

    // Where the caller puts its content.
    QVBoxLayout* body() const { return m_body; }
    // From here on the body scrolls when it does not fit on the screen; call before adding content.
    void makeScrollable();
    // A caption above field, added to the body; returns the caption.
    QLabel* addField(const QString& caption, QWidget* field);
    // Button texts; an empty reject text leaves that button out.
    void setButtons(const QString& acceptText, const QString& rejectText);
    // A further text button between the reject and the accept button; the caller connects it.
    QPushButton* addButton(const QString& text);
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

private:
    void onAccept();
    QCoro::Task<> runSubmit();
    void setBusy(bool busy);

    QVBoxLayout* m_body;
    QLabel* m_error;
    QPushButton* m_accept;
    QPushButton* m_reject;
    QHBoxLayout* m_buttons;
    std::function<QCoro::Task<bool>()> m_submit;
    bool m_busy = false;
};

// A multi-line text field as tall as lines lines; Tab moves the focus on instead of typing a tab.
QPlainTextEdit* makeNoteField(int lines, QWidget* parent);

// Asks a question; true when the user takes the accept button.
QCoro::Task<bool> confirmAction(QWidget* parent, const QString& title, const QString& message,
                                const QString& acceptText, const QString& rejectText);
