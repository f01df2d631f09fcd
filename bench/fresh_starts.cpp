/*
 * Runs the current executable again as a child process, one start after another, and sorts the
 * figures each child prints into one column per figure. Each turn makes a temporary home, lets the
 * caller fill it, points the child's environment there, waits for its end and reads its standard
 * output. The first failure, in preparing or in a child, ends the whole run without figures.
 */
#include "fresh_starts.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace bench {

std::optional<std::vector<std::vector<double>>> runFreshStarts(
    int starts, int figures, const std::function<bool(const QTemporaryDir& home)>& prepare) {
    std::vector<std::vector<double>> values(static_cast<size_t>(figures));
    for (int i = 0; i < starts; ++i) {
        // Declared before the process and so destroyed after it: a child still running at the time
        // limit is killed by QProcess's destructor before its folders go.
        QTemporaryDir home;
        if (prepare && !prepare(home)) {
            return std::nullopt;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tehran"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QProcess start;
        start.setProcessEnvironment(environment);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        if (!start.waitForFinished(300'000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            std::fprintf(stderr, "a start failed\n");
            return std::nullopt;
        }
        const QList<QByteArray> line = start.readAllStandardOutput().simplified().split(' ');
        for (size_t figure = 0; figure < values.size(); ++figure) {
            values[figure].push_back(line.value(qsizetype(figure)).toDouble());
        }
    }
    return values;
}

}  // namespace bench
