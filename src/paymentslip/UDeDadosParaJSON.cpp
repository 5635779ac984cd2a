/*
 * Fills and empties five global lists, each an ordered set of texts paired with a mapping object,
 * from one constant table. Creation first gives every list an empty vector, then walks the table
 * and lets holder() choose the global that takes the row; release visits the same globals and
 * leaves them null. The globals are the shared state and nothing here locks them, so building or
 * releasing must not overlap with reading.
 */
#include "paymentslip/UDeDadosParaJSON.h"

// Each global owns its list, and each item in the list owns its mapping. Readers may hold plain
// pointers into them only until the next build or release, since both destroy the old contents.
std::unique_ptr<TListaDeDadosParaJSON> ListaCamposTitulo;
std::unique_ptr<TListaDeDadosParaJSON> ListaCamposImpressao;
std::unique_ptr<TListaDeDadosParaJSON> ListaCamposCedente;
std::unique_ptr<TListaDeDadosParaJSON> ListaCamposConta;
std::unique_ptr<TListaDeDadosParaJSON> ListaCamposConvenio;

// Takes the names as given, without checking them: an empty column or an empty key is a normal
// value here, as many table rows have one or the other blank.
TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI),
      FTipoDoCampoJSON(ATipoDoCampoJSon)
{
}

namespace
{

// Tags a table row with its destination. A new value also needs a case in holder() and a place in
// the loops of both the build and the release; without the case its rows would land in
// ListaCamposConvenio.
enum class Lista { Titulo, Impressao, Cedente, Conta, Convenio };

// One table row, kept as plain literals so that the table is constant data and QStrings are made
// only during the build. The build decodes them as Latin-1, so an accented letter stored as UTF-8
// would turn into two wrong characters; the present rows are all ASCII.
struct Linha {
    // Decides the destination alone; the position of the row in the table only sets its order
    // within that list.
    Lista lista;
    // Becomes the item's own text. In Titulo and Impressao rows it repeats the column name, and is
    // blank where there is no column; in the three record lists it carries the JSON key itself, as
    // in "CedenteEmail".
    const char *texto;
    // Blank, not null, when no column feeds the key: the "TituloCodDesconto" row has a key but
    // neither text nor column.
    const char *coluna;
    // Ends up in NomeColunaAPI: column "CNPJ_CLIENTE" gives key "SacadoCPFCNPJ". It is blank in
    // Cedente, Conta and Convenio rows, so a reader of those lists has to take the key from the
    // item's text.
    const char *chave;
    // Chosen row by row, not from the kind of data: VALOR is tpMoney while DESCONTO and MULTA are
    // tpString, and dates such as DATA_VENCIMENTO are tpString too.
    TJSONTipoCampo tipo;
};

// The map, in the order of each list.
const Linha kMapa[] = {
    {Lista::Titulo, "LOCAL_PAGAMENTO", "LOCAL_PAGAMENTO", "TituloLocalPagamento", TJSONTipoCampo::tpString},
    {Lista::Titulo, "CONTA_CORRENTE_DEFAULT", "CONTA_CORRENTE_DEFAULT", "CedenteContaNumero",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "DIGITO_CONTA_CORRENTE_DEFAULT", "DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "ID_ESPECIE_COBRANCA", "ID_ESPECIE_COBRANCA", "CedenteConvenioNumero",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "CODIGO_BANCO", "CODIGO_BANCO", "CedenteContaCodigoBanco", TJSONTipoCampo::tpString},
    {Lista::Titulo, "CNPJ_CLIENTE", "CNPJ_CLIENTE", "SacadoCPFCNPJ", TJSONTipoCampo::tpString},
    {Lista::Titulo, "EMAIL_FINANCEIRO", "EMAIL_FINANCEIRO", "SacadoEmail", TJSONTipoCampo::tpString},
    {Lista::Titulo, "ENDERECO_NUMERO_PLUGBOLETO", "ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "BAIRRO", "BAIRRO", "SacadoEnderecoBairro", TJSONTipoCampo::tpString},
    {Lista::Titulo, "CEP", "CEP", "SacadoEnderecoCep", TJSONTipoCampo::tpString},
    {Lista::Titulo, "CIDADE", "CIDADE", "SacadoEnderecoCidade", TJSONTipoCampo::tpString},
    {Lista::Titulo, "COMPLEMENTO_CEDENTE", "COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "ENDERECO", "ENDERECO", "SacadoEnderecoLogradouro", TJSONTipoCampo::tpString},
    {Lista::Titulo, "SacadoEnderecoPais", "SacadoEnderecoPais", "SacadoEnderecoPais",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "UF", "UF", "SacadoEnderecoUf", TJSONTipoCampo::tpString},
    {Lista::Titulo, "NOME_CLIENTE", "NOME_CLIENTE", "SacadoNome", TJSONTipoCampo::tpString},
    {Lista::Titulo, "SacadoTelefone", "SacadoTelefone", "SacadoTelefone", TJSONTipoCampo::tpString},
    {Lista::Titulo, "SacadoCelular", "SacadoCelular", "SacadoCelular", TJSONTipoCampo::tpString},
    {Lista::Titulo, "DATA_EMISSAO", "DATA_EMISSAO", "TituloDataEmissao", TJSONTipoCampo::tpString},
    {Lista::Titulo, "DATA_VENCIMENTO", "DATA_VENCIMENTO", "TituloDataVencimento", TJSONTipoCampo::tpString},
    {Lista::Titulo, "NUMERO_TITULO_BANCO", "NUMERO_TITULO_BANCO", "TituloNossoNumero",
     TJSONTipoCampo::tpString},
    {Lista::Titulo, "NUMERO_TITULO", "NUMERO_TITULO", "TituloNumeroDocumento", TJSONTipoCampo::tpString},
    {Lista::Titulo, "VALOR", "VALOR", "TituloValor", TJSONTipoCampo::tpMoney},
    {Lista::Titulo, "ACEITE_COBRANCA", "ACEITE_COBRANCA", "TituloAceite", TJSONTipoCampo::tpString},
    {Lista::Titulo, "TituloDocEspecie", "TituloDocEspecie", "TituloDocEspecie", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodDesconto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "DATA_DESCONTO", "DATA_DESCONTO", "TituloDataDesconto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "DESCONTO", "DESCONTO", "TituloValorDescontoTaxa", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodDesconto2", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloDataDesconto2", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloValorDescontoTaxa2", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodigoJuros", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloDataJuros", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloValorJuros", TJSONTipoCampo::tpString},
    {Lista::Titulo, "TituloCodigoMulta", "TituloCodigoMulta", "TituloCodigoMulta", TJSONTipoCampo::tpString},
    {Lista::Titulo, "TituloDataMulta", "TituloDataMulta", "TituloDataMulta", TJSONTipoCampo::tpString},
    {Lista::Titulo, "MULTA", "MULTA", "TituloValorMultaTaxa", TJSONTipoCampo::tpString},
    {Lista::Titulo, "TituloCodProtesto", "TituloCodProtesto", "TituloCodProtesto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "DIAS_PROTESTO", "DIAS_PROTESTO", "TituloPrazoProtesto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodBaixaDevolucao", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloPrazoBaixa", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloSacadorAvalista", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloSacadorAvalistaEndereco", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloSacadorAvalistaCidade", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloSacadorAvalistaCEP", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloSacadorAvalistaUF", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloInscricaoSacadorAvalista", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloEmissaoBoleto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCategoria", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloPostagemBoleto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodEmissaoBloqueto", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloOutrosAcrescimos", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloInformacoesAdicionais", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloInstrucoes", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloParcela", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloVariacaoCarteira", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloCodigoReferencia", TJSONTipoCampo::tpString},
    {Lista::Titulo, "", "", "TituloTipoCobranca", TJSONTipoCampo::tpString},
    {Lista::Impressao, "TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao",
     TJSONTipoCampo::tpInteger},
    {Lista::Cedente, "CedenteRazaoSocial", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteNomeFantasia", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteCPFCNPJ", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoLogradouro", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoNumero", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoComplemento", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoBairro", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoCEP", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEnderecoCidadeIBGE", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteTelefone", "", "", TJSONTipoCampo::tpString},
    {Lista::Cedente, "CedenteEmail", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaCodigoBanco", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaAgencia", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaAgenciaDV", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaNumero", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaNumeroDV", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaTipo", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaCodigoBeneficiario", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaCodigoEmpresa", "", "", TJSONTipoCampo::tpString},
    {Lista::Conta, "ContaValidacaoAtiva", "", "", TJSONTipoCampo::tpBoolean},
    {Lista::Conta, "ContaImpressaoAtualizada", "", "", TJSONTipoCampo::tpBoolean},
    {Lista::Convenio, "ConvenioNumero", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioDescricao", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioCarteira", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioEspecie", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioPadraoCNAB", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioReiniciarDiariamente", "", "", TJSONTipoCampo::tpBoolean},
    {Lista::Convenio, "ConvenioNumeroRemessa", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioUtilizaVan", "", "", TJSONTipoCampo::tpBoolean},
    {Lista::Convenio, "Conta", "", "", TJSONTipoCampo::tpInteger},
    {Lista::Convenio, "ConvenioDensidaDeRemessa", "", "", TJSONTipoCampo::tpInteger},
    {Lista::Convenio, "ConvenioApiId", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioApiKey", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioApiSecret", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioEstacao", "", "", TJSONTipoCampo::tpString},
    {Lista::Convenio, "ConvenioNossoNumeroBanco", "", "", TJSONTipoCampo::tpBoolean},
};

// Returns the global pointer itself by reference, not the list behind it, because the callers must
// be able to assign a new list while it is null and to reset it afterwards.
std::unique_ptr<TListaDeDadosParaJSON> &holder(Lista lista)
{
    // There is no default case, so a compiler that checks switches over enums can report a value
    // that was added without a case.
    switch (lista) {
    case Lista::Titulo:
        return ListaCamposTitulo;
    case Lista::Impressao:
        return ListaCamposImpressao;
    case Lista::Cedente:
        return ListaCamposCedente;
    case Lista::Conta:
        return ListaCamposConta;
    // Leaves the switch for the return below, which gives the function a result on every path.
    case Lista::Convenio:
        break;
    }
    return ListaCamposConvenio;
}

} // namespace

// May be called again at any time: a list that already exists is replaced, not extended, and its
// old mappings are destroyed with it. If an allocation throws midway, the lists stay partly filled
// until the next build or a release.
void CriarMapeamentosPlugBoleto()
{
    // All five lists must exist before the first row is read, because the next loop dereferences
    // holder() without a null check. Starting from empty vectors also keeps a second build from
    // doubling the entries.
    for (Lista l : {Lista::Titulo, Lista::Impressao, Lista::Cedente, Lista::Conta, Lista::Convenio})
        holder(l) = std::make_unique<TListaDeDadosParaJSON>();
    // For example, the single Impressao row adds to ListaCamposImpressao an item with text
    // "TIPO_IMPRESSAO_PLUGBOLETO", whose mapping has that same column, the key "TipoImpressao" and
    // the type tpInteger. The item is a temporary that is moved into the vector, as its unique_ptr
    // cannot be copied. Appending keeps the table order, and blank or repeated texts are stored
    // like any other.
    for (const Linha &linha : kMapa)
        holder(linha.lista)
            ->push_back({QString::fromLatin1(linha.texto),
                         std::make_unique<TDeDadosParaJSON>(QString::fromLatin1(linha.coluna),
                                                            QString::fromLatin1(linha.chave), linha.tipo)});
}

// Does nothing for lists that are already null, so it can run before any build or twice in a row.
void LiberarMapeamentosPlugBoleto()
{
    for (Lista l : {Lista::Titulo, Lista::Impressao, Lista::Cedente, Lista::Conta, Lista::Convenio}) {
        // A reference, so that the final reset clears the global and not a local pointer.
        std::unique_ptr<TListaDeDadosParaJSON> &lista = holder(l);
        // A null list was never built or is already released, and the loop below would dereference
        // it.
        if (!lista) continue;
        // Each mapping on its own, so that one that cannot be released does not keep the others.
        for (TItemDeDadosParaJSON &item : *lista) {
            try {
                // Destroys the mapping and leaves the item in place with a null pointer, so the
                // vector is not changed while it is being walked.
                item.mapeamento.reset();
            } catch (...) {
            }
        }
        // Frees the texts and the vector, whose mappings are already gone, and leaves the global
        // null, the state from which a new build starts.
        lista.reset();
    }
}
