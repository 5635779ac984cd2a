/*
 * Checks the five global lists that tie a text to a mapping of dataset column, API key and JSON
 * field type. The fixture builds the lists before a test and releases them after it, so its tests
 * may dereference the list pointers freely. Sizes and sampled rows pin the order of the entries,
 * and totals over the title and print lists catch a changed row that the samples miss. The
 * lifetime test stands apart and drives building and releasing itself.
 */
#include "paymentslip/UDeDadosParaJSON.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

namespace
{

// Returns the first entry with this text, or null if there is none. The pointer leads into the
// list itself, so it must not be used after the lists are released. An empty text is no use as a
// key here, since many entries share it.
const TItemDeDadosParaJSON *byText(const TListaDeDadosParaJSON &list, const QString &text)
{
    for (const auto &item : list)
        if (item.texto == text) return &item;
    return nullptr;
}

class PaymentSlipMap : public ::testing::Test
{
protected:
    void SetUp() override { CriarMapeamentosPlugBoleto(); }
    void TearDown() override { LiberarMapeamentosPlugBoleto(); }
};

TEST_F(PaymentSlipMap, FiveListsInTableOrder)
{
    // An assertion that ends the test, because the size checks below dereference these pointers.
    ASSERT_TRUE(ListaCamposTitulo && ListaCamposImpressao && ListaCamposCedente && ListaCamposConta &&
                ListaCamposConvenio);
    EXPECT_EQ(ListaCamposTitulo->size(), 58u);
    EXPECT_EQ(ListaCamposImpressao->size(), 1u);
    EXPECT_EQ(ListaCamposCedente->size(), 11u);
    EXPECT_EQ(ListaCamposConta->size(), 10u);
    EXPECT_EQ(ListaCamposConvenio->size(), 15u);

    // Places in the lists, with text, column, key and type.
    const struct {
        const TListaDeDadosParaJSON *list;
        // Zero-based position, so 57 is the last of the 58 title entries. Adding or moving an
        // entry in a list shifts the positions after it.
        size_t at;
        const char *text, *column, *key;
        TJSONTipoCampo type;
    } rows[] = {
        {ListaCamposTitulo.get(), 0, "LOCAL_PAGAMENTO", "LOCAL_PAGAMENTO", "TituloLocalPagamento",
         TJSONTipoCampo::tpString},
        {ListaCamposTitulo.get(), 22, "VALOR", "VALOR", "TituloValor", TJSONTipoCampo::tpMoney},
        {ListaCamposTitulo.get(), 25, "", "", "TituloCodDesconto", TJSONTipoCampo::tpString},
        {ListaCamposTitulo.get(), 38, "DIAS_PROTESTO", "DIAS_PROTESTO", "TituloPrazoProtesto",
         TJSONTipoCampo::tpString},
        {ListaCamposTitulo.get(), 57, "", "", "TituloTipoCobranca", TJSONTipoCampo::tpString},
        {ListaCamposImpressao.get(), 0, "TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO",
         "TipoImpressao", TJSONTipoCampo::tpInteger},
        {ListaCamposCedente.get(), 0, "CedenteRazaoSocial", "", "", TJSONTipoCampo::tpString},
        {ListaCamposCedente.get(), 10, "CedenteEmail", "", "", TJSONTipoCampo::tpString},
        {ListaCamposConta.get(), 8, "ContaValidacaoAtiva", "", "", TJSONTipoCampo::tpBoolean},
        {ListaCamposConvenio.get(), 8, "Conta", "", "", TJSONTipoCampo::tpInteger},
        {ListaCamposConvenio.get(), 12, "ConvenioApiSecret", "", "", TJSONTipoCampo::tpString},
        {ListaCamposConvenio.get(), 14, "ConvenioNossoNumeroBanco", "", "", TJSONTipoCampo::tpBoolean},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // at() throws on a position past the end, so a list that became too short fails the test
        // instead of reading outside it.
        const TItemDeDadosParaJSON &item = r.list->at(r.at);
        EXPECT_EQ(item.texto, QString::fromLatin1(r.text));
        EXPECT_EQ(item.mapeamento->NomeColunaDataSet(), QString::fromLatin1(r.column));
        EXPECT_EQ(item.mapeamento->NomeColunaAPI(), QString::fromLatin1(r.key));
        EXPECT_EQ(item.mapeamento->TipoDoCampoJSON(), r.type);
    }
    // Pins the number behind the enumerator, so inserting a type before it is noticed.
    EXPECT_EQ(static_cast<int>(TJSONTipoCampo::tpMoney), 6);
}

TEST_F(PaymentSlipMap, LookupsByColumnAndTheEmptyTexts)
{
    const TItemDeDadosParaJSON *cep = byText(*ListaCamposTitulo, QStringLiteral("CEP"));
    ASSERT_NE(cep, nullptr);
    EXPECT_EQ(cep->mapeamento->NomeColunaAPI(), QStringLiteral("SacadoEnderecoCep"));

    int empty = 0, selfNamed = 0, money = 0, integer = 0;
    for (const auto *list : {ListaCamposTitulo.get(), ListaCamposImpressao.get()})
        for (const auto &item : *list) {
            empty += item.texto.isEmpty();
            // Entries without a text are left out first, so an empty text beside an empty key
            // could not count as a match.
            selfNamed += !item.texto.isEmpty() && item.texto == item.mapeamento->NomeColunaAPI();
            money += item.mapeamento->TipoDoCampoJSON() == TJSONTipoCampo::tpMoney;
            integer += item.mapeamento->TipoDoCampoJSON() == TJSONTipoCampo::tpInteger;
        }
    EXPECT_EQ(empty, 26) << "told apart only by their key";
    EXPECT_EQ(selfNamed, 7);
    EXPECT_EQ(money, 1);
    EXPECT_EQ(integer, 1);
}

// Uses no fixture, because SetUp and TearDown would add their own build and release around the
// sequence under test.
TEST(PaymentSlipMapLifetime, ReleasedAndBuiltAgain)
{
    CriarMapeamentosPlugBoleto();
    LiberarMapeamentosPlugBoleto();
    EXPECT_FALSE(ListaCamposTitulo || ListaCamposImpressao || ListaCamposCedente || ListaCamposConta ||
                 ListaCamposConvenio);
    LiberarMapeamentosPlugBoleto(); // twice does nothing
    CriarMapeamentosPlugBoleto();
    EXPECT_EQ(ListaCamposTitulo->size(), 58u);
    LiberarMapeamentosPlugBoleto();
}

} // namespace
