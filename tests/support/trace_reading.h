#pragma once
// Reading a protocol trace back in tests: the bytes its hex rows show, so a test can look for a secret however
// the trace might have spelled it.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace relvo::test {

// What the hex rows of a trace text show: each run of bytes shown one after another (a masked byte, a line that
// is not a hex row, or the end of a dump ends a run), and how many bytes were shown masked.
struct ShownBytes {
    std::vector<QByteArray> runs;
    int masked = 0;

    bool contains(const QByteArray& needle) const
    {
        for (const QByteArray& run : runs)
            if (run.contains(needle))
                return true;
        return false;
    }
};

// A hex row: four spaces, the offset in four hex digits, two spaces, sixteen cells of three characters with one
// more space after the eighth, a space and the ASCII column between bars.
inline ShownBytes shownBytes(const QString& text)
{
    static const QRegularExpression rowStart(QStringLiteral("^    [0-9a-f]{4}  "));
    constexpr int kHexFrom = 10;
    constexpr int kHexWidth = 16 * 3 + 1;
    ShownBytes shown;
    QByteArray run;
    const auto endRun = [&] {
        if (!run.isEmpty())
            shown.runs.push_back(run);
        run.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!rowStart.match(line).hasMatch() || line.mid(kHexFrom + kHexWidth, 2) != QLatin1String(" |")) {
            endRun();
            continue;
        }
        for (const QString& cell : line.mid(kHexFrom, kHexWidth).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (cell == QLatin1String("**")) {
                ++shown.masked;
                endRun();
            } else {
                run.append(static_cast<char>(cell.toUInt(nullptr, 16)));
            }
        }
    }
    endRun();
    return shown;
}

// The ways a trace could spell bytes as text: hex without and with spaces, upper and lower case.
inline QStringList hexSpellings(const QByteArray& bytes)
{
    const QString plain = QString::fromLatin1(bytes.toHex());
    const QString spaced = QString::fromLatin1(bytes.toHex(' '));
    return {plain, spaced, plain.toUpper(), spaced.toUpper()};
}

// No secret shows in a trace text: neither in its hex rows nor its ASCII column, in any spelling.
inline void expectNotShown(const QString& text, const std::vector<QByteArray>& secrets)
{
    const ShownBytes shown = shownBytes(text);
    for (const QByteArray& secret : secrets) {
        if (secret.isEmpty()) {
            ADD_FAILURE() << "an empty secret is found everywhere";
            continue;
        }
        EXPECT_FALSE(shown.contains(secret)) << secret.toStdString() << " in\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret.toStdString();
        for (const QString& hex : hexSpellings(secret)) {
            EXPECT_FALSE(text.contains(hex)) << hex.toStdString();
        }
    }
}

} // namespace relvo::test
