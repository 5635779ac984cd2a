#pragma once

#include "embeddedfixture.h"
#include "enterprise/embeddeddatabase.h"
#include "text/dateformat.h"

#include <QDate>

// A small plant: line 1 of company 1 slaughters eleven carcasses on 10/03/2026 into four chambers (10, 20,
// 30, 40) and one address without a chamber. The cases:
//   1  chamber 10, both halves checked, loss 4.0
//   2  chamber 10, half 1 checked only
//   3  chamber 10, both checked, check above hot (half 1 above, half 2 equal)
//   4  chamber 20, half 1 checked three times (last 127.5), half 2 once
//   5  half 1 in chamber 20, half 2 stored in chamber 10 (its own address)
//   6  chamber 20, half 1's last check weighs 0, half 2 never checked
//   7  chamber 30, never checked
//   8  address without a chamber: never reported
//   9  chamber 10, half 2 not weighed hot, never checked
//  10  half 1 without an address, half 2 stored in chamber 20; both checked
//  11  chamber 40, hot 240.0, check 239.7: a loss of exactly 0.125 %
// and a carcass of the day before in chamber 10. Lines: 1 ("LINHA UM", company 1) and 2 ("A LINHA DOIS",
// company 2) are the user KORVA's; the user SEMLINHA has none.
class ReportDbTest : public EmbeddedDbTest
{
protected:
    static QDate day() { return QDate(2026, 3, 10); }

    void SetUp() override
    {
        EmbeddedDbTest::SetUp();
        for (const char *s : {
                 "INSERT INTO \"korva_fis.empresa\" VALUES (1, 'FRIGORIFICO UM', NULL), (2, 'FRIGORIFICO "
                 "DOIS', "
                 "NULL)",
                 "INSERT OR IGNORE INTO \"korva.usuario\" VALUES ('KORVA', 'Korva'), ('SEMLINHA', 'Sem "
                 "linha')",
                 "INSERT INTO \"korva.usuario_empresa\" VALUES ('KORVA', 1), ('KORVA', 2), ('SEMLINHA', 1)",
                 "INSERT INTO \"korva_mat.camara\" VALUES (1, 10, 'CAMARA A', 1), (2, 20, 'CAMARA B', 2), "
                 "(3, 30, 'CAMARA C', 3), (4, 40, 'CAMARA D', 4)",
                 "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (11, 1, 'a'), (21, 2, 'b'), (31, 3, "
                 "'c'), "
                 "(41, 4, 'd'), (99, NULL, 'sem camara')",
                 "INSERT INTO \"korva_pcp.linha_producao\" VALUES (1, 1, 'LINHA UM', 1, 1, NULL, 1, 'M'), "
                 "(2, 2, 'A LINHA DOIS', 1, 1, NULL, 1, 'M'), (3, 1, 'INATIVA', 1, 1, NULL, 0, 'M')",
                 "INSERT INTO \"korva_pcp.usuario_linha_producao\" VALUES ('KORVA', 1), ('KORVA', 2), "
                 "('KORVA', 3)",
                 "INSERT INTO \"korva_pec.ordem_compra_gado\" VALUES (1, 1, 1, 1, '2026-03-01 00:00:00')",
                 "INSERT INTO \"korva_pec.lote_abate\" VALUES (1, 7, '2026-03-10 00:00:00', 1), "
                 "(2, 6, '2026-03-09 00:00:00', 1)",
                 "INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES "
                 "(1, 1, 100.0, 102.0, '2026-03-10 08:01:00'), (2, 1, 120.0, 118.0, '2026-03-10 08:02:00'), "
                 "(3, 1, 110.0, 110.0, '2026-03-10 08:03:00'), (4, 1, 130.0, 130.0, '2026-03-10 08:04:00'), "
                 "(5, 1, 140.0, 140.0, '2026-03-10 08:05:00'), (6, 1, 150.0, 150.0, '2026-03-10 08:06:00'), "
                 "(7, 1, 90.0, 90.0, '2026-03-10 08:07:00'), (8, 1, 100.0, 100.0, '2026-03-10 08:08:00'), "
                 "(9, 1, 100.0, 0, '2026-03-10 08:09:00'), (10, 1, 100.0, 100.0, '2026-03-10 08:10:00'), "
                 "(11, 1, 120.0, 120.0, '2026-03-10 08:11:00'), (12, 2, 200.0, 200.0, '2026-03-09 08:00:00')",
                 "INSERT INTO \"korva_pec.registro_abate\" VALUES "
                 "(1, 1, 1, 1, 11, NULL, '2026-03-10 00:00:00'), (2, 2, 1, 2, 11, NULL, '2026-03-10 "
                 "00:00:00'), "
                 "(3, 3, 1, 3, 11, NULL, '2026-03-10 00:00:00'), (4, 4, 1, 4, 21, NULL, '2026-03-10 "
                 "00:00:00'), "
                 "(5, 5, 1, 5, 21, 11, '2026-03-10 00:00:00'), (6, 6, 1, 6, 21, NULL, '2026-03-10 "
                 "00:00:00'), "
                 "(7, 7, 1, 7, 31, NULL, '2026-03-10 00:00:00'), (8, 8, 1, 8, 99, NULL, '2026-03-10 "
                 "00:00:00'), "
                 "(9, 9, 1, 9, 11, NULL, '2026-03-10 00:00:00'), (10, 10, 1, 10, NULL, 21, '2026-03-10 "
                 "00:00:00'), "
                 "(11, 11, 1, 11, 41, NULL, '2026-03-10 00:00:00'), (12, 12, 2, 1, 11, NULL, '2026-03-09 "
                 "00:00:00')",
                 "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" VALUES "
                 "(1, 1, 1, 1, 98.0, '2026-03-11 06:01:00'), (2, 1, 1, 2, 100.0, '2026-03-11 06:02:00'), "
                 "(3, 2, 2, 1, 119.0, '2026-03-11 06:03:00'), (4, 3, 3, 1, 111.0, '2026-03-11 06:04:00'), "
                 "(5, 3, 3, 2, 110.0, '2026-03-11 06:05:00'), (6, 4, 4, 1, 129.0, '2026-03-11 06:06:00'), "
                 "(7, 4, 4, 1, 128.0, '2026-03-11 07:07:00'), (8, 4, 4, 1, 127.5, '2026-03-11 08:08:00'), "
                 "(9, 4, 4, 2, 129.0, '2026-03-11 06:09:00'), (10, 5, 5, 1, 139.0, '2026-03-11 06:10:00'), "
                 "(11, 5, 5, 2, 138.6, '2026-03-11 06:11:00'), (12, 6, 6, 1, 149.0, '2026-03-11 06:12:00'), "
                 "(13, 6, 6, 1, 0, '2026-03-11 07:13:00'), (14, 10, 10, 1, 99.0, '2026-03-11 06:14:00'), "
                 "(15, 10, 10, 2, 99.0, '2026-03-11 06:15:00'), (16, 11, 11, 1, 119.9, '2026-03-11 "
                 "06:16:00'), "
                 "(17, 11, 11, 2, 119.8, '2026-03-11 06:17:00'), (18, 12, 12, 1, 190.0, '2026-03-10 "
                 "06:00:00')",
                 "SELECT korva_pkg_korva_set_empresa(1)",
             })
            raw(QString::fromUtf8(s));
        enterprise::setServerClockFixed(text::wallClock(QDate(2026, 3, 12), QTime(9, 30)));
    }
    // Chamber 50: hot halves 100.3 + 100.1, check halves 100.0 + 100.4, a loss of exactly nothing (in binary
    // doubles, -2.8e-14).
    void addZeroLossChamber()
    {
        for (const char *s : {
                 "INSERT INTO \"korva_mat.camara\" VALUES (5, 50, 'CAMARA E', 5)",
                 "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (51, 5, 'e')",
                 "INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (13, 1, 100.3, 100.1, '2026-03-10 "
                 "08:12:00')",
                 "INSERT INTO \"korva_pec.registro_abate\" VALUES (13, 13, 1, 12, 51, NULL, '2026-03-10 "
                 "00:00:00')",
                 "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" VALUES (19, 13, 13, 1, 100.0, "
                 "'2026-03-11 06:18:00'), (20, 13, 13, 2, 100.4, '2026-03-11 06:19:00')",
             })
            raw(QString::fromUtf8(s));
    }

    void TearDown() override
    {
        enterprise::setServerClockFixed(QDateTime());
        EmbeddedDbTest::TearDown();
    }
};
