#pragma once

#include <string_view>

/// Every fixed text of the program, exactly as it is shown: lines, prompts
/// (the console adds "? "), report templates and values. Leading and trailing
/// blanks are part of each text. Nothing else in the code spells these.
namespace ocultacoes::texts {

// Title block, at the top of every screen.
inline constexpr std::string_view kTitleLine = "     CIRCUNSTANCIAS LOCAIS DE OCULTACOES PELA LUA";
inline constexpr std::string_view kCreditLine = "     Autor: ocultacoes " OCULTACOES_VERSION;

// Command line: the only two options, and the refusal of any other argument.
inline constexpr std::string_view kUsage =
    "Uso: ocultacoes [-h | --help | -V | --version]\n"
    "\n"
    "Calcula as circunstancias locais de uma ocultacao de estrela pela Lua a partir\n"
    "de um arquivo de elementos (NOME.DAT), num dialogo em portugues no console:\n"
    "imersao, maximo e emersao (TUC), angulos de posicao e do vertice, altura e\n"
    "duracao para um observador; e os limites norte e sul da faixa numa lista de\n"
    "longitudes.\n"
    "\n"
    "Sem argumentos, o programa pergunta o nome do arquivo de elementos (o nome\n"
    "digitado recebe .DAT e vai para maiusculas) e depois os dados de cada caso.\n"
    "No dialogo as longitudes sao positivas para OESTE, as latitudes negativas para\n"
    "o sul, as alturas em metros, os angulos em graus, minutos e segundos; as horas\n"
    "sao TUC contadas de 0 h do dia de T0. As respostas podem vir de um pipe, uma\n"
    "por linha.\n"
    "\n"
    "Opcoes:\n"
    "  --help     mostra este texto e termina\n"
    "  --version  mostra a versao e termina\n"
    "\n"
    "Estado de saida: 0 fim normal; 53, 76, 75, 67, 51 ou 62 erro do arquivo de\n"
    "elementos; 141 saida fechada; 2 argumento invalido.\n"
    "\n"
    "Veja tambem: man ocultacoes; os comandos ocultacoes-elementos, ocultacoes-eventos,\n"
    "ocultacoes-mapa e ocultacoes-locais (longitudes positivas para LESTE).\n";
inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";
// The short forms, as every companion command takes them.
inline constexpr std::string_view kHelpShortOption = "-h";
inline constexpr std::string_view kVersionShortOption = "-V";
inline constexpr std::string_view kVersionLine = "ocultacoes " OCULTACOES_VERSION "\n";
inline constexpr std::string_view kBadArgument = "ocultacoes: argumento nao reconhecido: ";
inline constexpr std::string_view kBadArgumentHint = " (use --help)\n";
// On standard error when the output cannot be written (not when its reader
// has gone): the one line, then the reason.
inline constexpr std::string_view kOutputWriteFailed = "ocultacoes: erro ao escrever a saida: ";
inline constexpr std::string_view kOutputDiskFull = "disco cheio\n";
inline constexpr std::string_view kOutputQuotaExceeded = "cota de disco excedida\n";
inline constexpr std::string_view kOutputIoError = "erro de entrada e saida\n";
inline constexpr std::string_view kOutputFileTooLarge = "arquivo grande demais\n";
inline constexpr std::string_view kOutputSystemError = "erro do sistema ";

// Driver.
inline constexpr std::string_view kFilePrompt = "     Nome do arquivo";
inline constexpr std::string_view kAnotherCasePrompt = "           Outro caso (S ou N)";
inline constexpr std::string_view kContinueAnswer = "S";

// Elements file: the event title is shown after five blanks.
inline constexpr std::string_view kTitlePrefix = "     ";
inline constexpr std::string_view kErrorWord = "Error";

// Path classification and case menu.
inline constexpr std::string_view kMinAxisDistance =
    "     Dist Min eixo sombra centro da Terra=##.### Req. terrestres";
inline constexpr std::string_view kNoOccultationAnywhere =
    "      Nao ocorre ocultacao desde nenhum ponto da Terra";
inline constexpr std::string_view kSouthernOnly =
    "      So existe o limite Sul da faixa de totalidade";
inline constexpr std::string_view kSouthernOnlyPrompt = "      Opcoes: 0 (Contatos); -1 (Limite S)";
inline constexpr std::string_view kNorthernOnly =
    "      So existe o limite Norte da faixa de totalidade";
inline constexpr std::string_view kNorthernOnlyPrompt = "      Opcoes: 0 (Contatos); 1 (Limite N)";
inline constexpr std::string_view kBothLimits =
    "     Existem ambos limites para a faixa de totalidade";
inline constexpr std::string_view kBothLimitsPrompt =
    "     Opcoes: 0 (Contatos); -1 (Limite S), 1 (Limite N)";

// Observer dialogue.
inline constexpr std::string_view kCityPrompt = "     Cidade";
inline constexpr std::string_view kLatitudePrompt = "     Latitude (g,m,s)(S neg) ";
inline constexpr std::string_view kLongitudePrompt = "     Longitude (g,m,s)(W pos) ";
inline constexpr std::string_view kHeightPrompt = "     Altitude (m) ";

// Altitude stop.
inline constexpr std::string_view kNoOccultationHere = "     Nao ocorre ocultacao desde o local";

// Local circumstances report.
inline constexpr std::string_view kSiteHeading = "     Circunstancias para as Coordenadas";
inline constexpr std::string_view kSiteLine = "     Lat ###.#####   Long ####.#####   Alt ####";
inline constexpr std::string_view kMinDistanceOcculted =
    "     Distancia angular minima=###.#### raios lunares";
inline constexpr std::string_view kDeltaTLine = "                     TT_-TU1= ##.# s";
inline constexpr std::string_view kContactHeader = "Contato    TUC (h:m:s)     AP     AV      Alt ";
inline constexpr std::string_view kContactLine =
    "\\      \\    ##:##:##.#  ###.##  ###.##  ###.##   #.#####";
inline constexpr std::string_view kDurationLine = "       Duracao da ocultacao = #h ##m ##.#s";
inline constexpr std::string_view kNotObservable = "     Ocultacao nao observavel desde o local";
inline constexpr std::string_view kMinDistanceMissed =
    "     Distancia angular minima em raios lunares = ##.####";
inline constexpr std::string_view kConjunctionLine = "     Conjuncao ocorre as ##:##:##.# TUC";
inline constexpr std::string_view kAltitudeLine = "     Altura do astro = ###.##";
inline constexpr std::string_view kConjunctionAngles = "     Conjuncao em AP = ###.## e AV= ###.##";
inline constexpr std::string_view kContactNames[] = {"Imersao", " Maximo", "Emersao"};

// Local report when a computation has no solution (nothing invented is shown).
inline constexpr std::string_view kMaximumNotFound =
    "     Sem solucao: o calculo do maximo nao converge desde o local";
inline constexpr std::string_view kContactsNotFound =
    "     Sem solucao: o calculo dos contatos nao converge desde o local";
inline constexpr std::string_view kDistanceUndefined =
    "     Sem solucao: a distancia ao eixo da sombra e indefinida";
inline constexpr std::string_view kSiteUndefined =
    "     Sem solucao: as coordenadas do local nao sao numeros finitos";
inline constexpr std::string_view kTimeUndefined =
    "     Sem solucao: a hora TUC nao e um numero finito";

// Limit table.
inline constexpr std::string_view kStartLongitudePrompt = "     Longitude inicial (g,m,s)";
inline constexpr std::string_view kPointCountPrompt = "     Numero de pontos";
inline constexpr std::string_view kStepPrompt = "     Incremento (g,m,s)";
inline constexpr std::string_view kNorthernHeader =
    "     Long         TUC     Lat Lim Norte   AP     AV      Alt ";
inline constexpr std::string_view kSouthernHeader =
    "     Long         TUC      Lat Lim Sul    AP     AV      Alt ";
inline constexpr std::string_view kLimitRow =
    "\\\\###:##:##     ##:##:##  \\\\###:##:##  ###.##  ###.##  ###.##";
/// A longitude where the limit line has no point the solver can reach.
inline constexpr std::string_view kLimitRowNoPoint =
    "\\\\###:##:##     sem ponto do limite nesta longitude";
/// A longitude where the point's UT is beyond the range of the numbers.
inline constexpr std::string_view kLimitRowNoTime =
    "\\\\###:##:##     sem hora TUC finita nesta longitude";
/// In place of the rows from the first longitude that is not a finite number.
inline constexpr std::string_view kLongitudeUndefined =
    "     Sem solucao: a longitude nao e um numero finito";
inline constexpr std::string_view kMinusSign = "-";
inline constexpr std::string_view kNoSign = "";

}  // namespace ocultacoes::texts

// Free texts of the error line, after "Error N ", each followed by the file name.
namespace ocultacoes::texts {
inline constexpr std::string_view kErrorFileNotFound = "arquivo nao encontrado: ";
inline constexpr std::string_view kErrorPathNotFound = "diretorio inexistente no caminho de ";
inline constexpr std::string_view kErrorAccessDenied = "acesso negado ao arquivo ";
inline constexpr std::string_view kErrorTooManyFiles = "arquivos abertos demais para abrir ";
inline constexpr std::string_view kErrorCannotOpen = "nao foi possivel abrir o arquivo ";
inline constexpr std::string_view kErrorDataEnded =
    "os dados terminam antes do fim dos elementos em ";
}  // namespace ocultacoes::texts
