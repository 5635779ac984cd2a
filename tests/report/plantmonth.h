#pragma once

// A plant's month of the trend statement's rows, made by code: eight chambers (101-108) over 30 slaughter
// days from 16/11/2026 (and the 30 days before, as usual), each about 1.3-1.45 % with a small day-to-day
// spread, and what goes wrong:
//   103  1.2 % until 20/11, then rising every day by 0.12 points from 21/11 to 04/12, then level (a cooler
//        failing)
//   105  gains weight on 01/12 (-0.5 %)
//   106  half checked on 02/12, 03/12 and 04/12 (the last at 3.0 %, outside the target)
//   107  no checks from 24/11 to 27/11
//   108  loses 3.5 % on 08/12

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

#include <vector>

inline QVariantMap trendRow(const QString &chamber, const QDate &day, double head, double checkedHead,
                            double hot, double check)
{
    const double loss = check == 0 ? 0 : hot - check;
    return {{QStringLiteral("DATA_ABATE"), QDateTime(day, QTime(0, 0))},
            {QStringLiteral("CODIGO_CAMARA"), chamber},
            {QStringLiteral("DESCRICAO_CAMARA"), QStringLiteral("CAMARA ") + chamber},
            {QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"), head},
            {QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"), checkedHead},
            {QStringLiteral("PESO_ABATE_TOTAL_CAMARA"), hot},
            {QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"), check},
            {QStringLiteral("QUEBRA_CAMARA"), loss},
            {QStringLiteral("PERCENTUAL_QUEBRA_CAMARA"), hot == 0 || check == 0 ? 0 : loss / hot * 100},
            {QStringLiteral("PESO_QUENTE_SEM_CONFERENCIA"), check == 0 ? hot : 0.0}};
}

struct PlantMonth {
    static QDate first() { return QDate(2026, 11, 16); }
    static QDate last() { return QDate(2026, 12, 15); }

    // The loss per cent of a chamber on the day'th day of the month (0 = 16/11; before it, the 30 days of
    // the history, as usual).
    static double percent(int chamber, int day)
    {
        static const double spread[] = {-0.02, 0, 0.02, -0.01, 0.01};
        const auto cycle = [](int k) { return ((k % 5) + 5) % 5; };
        const double usual = 1.3 + 0.02 * (chamber - 101) + spread[cycle(day * 2 + chamber * 3)];
        switch (chamber) {
        case 103: {
            static const double before[] = {1.22, 1.20, 1.23, 1.21, 1.19};
            if (day < 5) return before[cycle(day)];
            return 1.2 + 0.12 * std::min(day - 4, 14) + (day > 18 ? spread[day % 5] / 2 : 0);
        }
        case 105:
            return day == 15 ? -0.5 : usual;
        case 106:
            return day == 18 ? 3.0 : usual;
        case 108:
            return day == 22 ? 3.5 : usual;
        default:
            return usual;
        }
    }

    // The 30 days before the month, every chamber as usual (103 as before its rise): the baselines.
    static std::vector<QVariantMap> history()
    {
        std::vector<QVariantMap> out;
        for (int chamber = 101; chamber <= 108; ++chamber)
            for (int day = -30; day < 0; ++day) {
                const double hot = 30000 + 500 * (chamber - 101);
                out.push_back(trendRow(QString::number(chamber), first().addDays(day), 60, 60, hot,
                                       hot * (1 - percent(chamber, day) / 100)));
            }
        return out;
    }

    // In chamber, then day order, as the trend statement gives them.
    static std::vector<QVariantMap> rows()
    {
        std::vector<QVariantMap> out;
        for (int chamber = 101; chamber <= 108; ++chamber)
            for (int day = 0; day < 30; ++day) {
                const double head = 60, hot = 30000 + 500 * (chamber - 101);
                const bool unchecked = chamber == 107 && day >= 8 && day <= 11;
                const bool half = chamber == 106 && day >= 16 && day <= 18;
                const double checkedHead = unchecked ? 0 : half ? 30 : 60;
                const double checkedHot = half ? hot / 2 : hot;
                const double check = unchecked ? 0 : checkedHot * (1 - percent(chamber, day) / 100);
                out.push_back(trendRow(QString::number(chamber), first().addDays(day), head, checkedHead,
                                       checkedHot, check));
            }
        return out;
    }
};
