#pragma once

#include <QString>

#include <memory>
#include <vector>

// The field map of the outside payment-slip service: for each column of the payment-slip data, the JSON key
// and value type the service expects, and the keys of its beneficiary, account and agreement records. Built
// when the library loads, released when it unloads; nothing in the library reads it yet.

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON
{
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon);

    const QString &NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString &value) { FNomeColunaDataSet = value; }
    const QString &NomeColunaAPI() const { return FNomeColunaAPI; }
    void SetNomeColunaAPI(const QString &value) { FNomeColunaAPI = value; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo value) { FTipoDoCampoJSON = value; }

private:
    QString FNomeColunaDataSet; // empty when the key has no column
    QString FNomeColunaAPI;     // empty in the record lists
    TJSONTipoCampo FTipoDoCampoJSON;
};

// An ordered list of texts, each with the mapping it owns; texts may repeat or be empty.
struct TItemDeDadosParaJSON {
    QString texto;
    std::unique_ptr<TDeDadosParaJSON> mapeamento;
};
using TListaDeDadosParaJSON = std::vector<TItemDeDadosParaJSON>;

// The five lists: title fields (by column), print type (by column), and the beneficiary, account and
// agreement records (by JSON key, type only). Null before CriarMapeamentosPlugBoleto and after the release.
extern std::unique_ptr<TListaDeDadosParaJSON> ListaCamposTitulo;
extern std::unique_ptr<TListaDeDadosParaJSON> ListaCamposImpressao;
extern std::unique_ptr<TListaDeDadosParaJSON> ListaCamposCedente;
extern std::unique_ptr<TListaDeDadosParaJSON> ListaCamposConta;
extern std::unique_ptr<TListaDeDadosParaJSON> ListaCamposConvenio;

// Builds the five lists in table order (again after a release).
void CriarMapeamentosPlugBoleto();
// Releases each list in the same order: its items' mappings one by one, then the list.
void LiberarMapeamentosPlugBoleto();
