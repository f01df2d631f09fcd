#pragma once

#include <QString>
#include <exception>

// The one error type of the application: a kind, one complete Persian sentence and, for web and
// platform errors, a machine-readable code. text() renders it the way the screens show it.
class AppError : public std::exception {
public:
    enum class Kind {
        Argument,        // malformed input: "Invalid argument(s): "
        State,           // a broken rule (not found, overlap, not enough stock): "Bad state: "
        Format,          // an unreadable number or text: "FormatException: "
        Type,            // a value of the wrong type in a row or a reply
        Database,        // "DatabaseException(...)"
        WebApi,          // a refusal by one of the product's web services
        Platform,        // a failed native method call
        NotImplemented,  // a native method the runner does not know
        Timeout,
        Network,
    };

    AppError(Kind kind, QString message, QString code = {});

    static AppError argument(const QString& message) { return {Kind::Argument, message}; }
    static AppError state(const QString& message) { return {Kind::State, message}; }
    static AppError format(const QString& message) { return {Kind::Format, message}; }
    static AppError type(const QString& message) { return {Kind::Type, message}; }
    static AppError database(const QString& message, QString code = {}) {
        return {Kind::Database, message, std::move(code)};
    }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const QString& code() const { return m_code; }

    // The rendered text, prefix included ("Bad state: ...", "DatabaseException(...)").
    QString text() const;
    const char* what() const noexcept override { return m_what.constData(); }

    // The prefix that text() puts before the message for this kind (empty where there is none).
    static QString prefix(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    QString m_code;
    QByteArray m_what;
};

// Text of any exception as the screens show it.
QString errorText(const std::exception& error);

// The text with a leading prefix removed once (screens strip "Bad state: " before showing).
QString withoutLeading(const QString& text, const QString& prefix);
