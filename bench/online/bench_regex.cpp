// SPDX-License-Identifier: GPL-3.0-or-later
// Times the regex helper's global search against Qt's own global match on
// long subjects, where a search that re-checks the subject per match turns
// quadratic.
//   bench_regex
// Run from a Release build (-DPELMORA_BUILD_BENCH=ON); prints medians in ms.

#include "online/regex_helper.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

void row(const char *pattern, const QString &subject, int runs)
{
    int helperMatches = 0;
    const double helper = medianMs(runs, [&] {
        RegexHelper regex;
        regex.execute(QString::fromLatin1(pattern), subject);
        helperMatches = regex.matchCount();
    });
    int qtMatches = 0;
    const double qt = medianMs(runs, [&] {
        const QRegularExpression expression(QString::fromLatin1(pattern));
        qtMatches = 0;
        for (auto it = expression.globalMatch(subject); it.hasNext(); it.next())
            ++qtMatches;
    });
    std::printf("%-6s on %8lld chars: helper %9.1f ms (%d matches), Qt globalMatch %9.1f ms (%d matches)\n",
                pattern, static_cast<long long>(subject.size()), helper, helperMatches, qt, qtMatches);
}

}  // namespace

int main()
{
    row("a", QString(80000, u'a'), 5);
    row("a", QString(1000000, u'a'), 3);
    row("x*", QString(1000000, u'y'), 3);
    row("\\w+", QString(1000000, u'w').replace(7, 1, u' '), 3);
    return 0;
}
