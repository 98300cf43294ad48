#include "companion/cli.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <regex>
#include <sstream>
#include <thread>
#include <type_traits>
#include <utility>

#include "companion/csv_reader.hpp"
#include "companion/markup.hpp"
#include "elements/text_fields.hpp"

namespace ocultacoes::companion {

namespace {

std::string& commandName() {
  static std::string name = "ocultacoes";
  return name;
}

/// Replaces every match of `pattern` in `text` (ECMAScript $n references).
bool rewrite(std::string& text, const char* pattern, const char* replacement) {
  const std::regex re(pattern);
  if (!std::regex_match(text, re)) return false;
  text = std::regex_replace(text, re, replacement);
  return true;
}

/// The words CLI11 puts in option type names and validator descriptions.
std::string translateTypeName(const std::string& type) {
  static const std::pair<const char*, const char*> kWords[] = {{"TEXT", "TEXTO"},
                                                               {"FLOAT", "NÚMERO"},
                                                               {"UINT", "INTEIRO"},
                                                               {"INT", "INTEIRO"},
                                                               {"FILE", "ARQUIVO"},
                                                               {"DIR", "PASTA"},
                                                               {"PATH", "CAMINHO"},
                                                               {"BOOLEAN", "SIM/NÃO"},
                                                               {"NUMBER", "NÚMERO"},
                                                               {"in", "em"},
                                                               {"AND", "E"},
                                                               {"OR", "OU"},
                                                               {"NOT", "NÃO"},
                                                               {"POSITIVE", "POSITIVO"},
                                                               {"NONNEGATIVE", "NÃO NEGATIVO"}};
  std::string out;
  std::size_t i = 0;
  while (i < type.size()) {
    const auto isWord = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isWord(type[i])) {
      out += type[i++];
      continue;
    }
    std::size_t j = i;
    while (j < type.size() && isWord(type[j])) ++j;
    std::string word = type.substr(i, j - i);
    for (const auto& [english, portuguese] : kWords) {
      if (word == english) {
        word = portuguese;
        break;
      }
    }
    out += word;
    i = j;
  }
  return out;
}

/// The type of an option as shown in the help: translated, and a range
/// check ("NÚMERO:NÚMERO em [0.001 - 10]") said once ("NÚMERO de 0.001 a 10").
std::string readableTypeName(const std::string& type) {
  static const std::regex kRanged(R"(^([^:]+):\1 em \[(\S+) - (\S+)\]$)");
  std::string translated = translateTypeName(type);
  std::smatch match;
  if (std::regex_match(translated, match, kRanged)) {
    return match[1].str() + " de " + match[2].str() + " a " + match[3].str();
  }
  return translated;
}

/// "-5.000000" -> "-5", "0.500000" -> "0.5" (CLI11 writes ranges with
/// std::to_string).
std::string plainNumber(std::string number) {
  if (number.find('.') == std::string::npos) return number;
  while (!number.empty() && number.back() == '0') number.pop_back();
  if (!number.empty() && number.back() == '.') number.pop_back();
  return number;
}

bool rewriteRange(std::string& reason) {
  static const std::regex kRange(R"(Value (.*) not in range (\S+) to (\S+))");
  std::smatch match;
  if (!std::regex_match(reason, match, kRange)) return false;
  const std::string value = match[1].str();
  if (!parseNumberText(value)) {
    reason = "valor " + value + " não é um número";  // "abc": no range to be out of
    return true;
  }
  reason = "valor " + value + " fora do intervalo de " + plainNumber(match[2].str()) + " a " +
           plainNumber(match[3].str());
  return true;
}

/// A validator's reason; a reason the command wrote itself passes unchanged.
std::string translateReason(std::string reason) {
  rewrite(reason, R"(File does not exist: (.*))", "arquivo não encontrado: $1") ||
      rewrite(reason, R"(File is actually a directory: (.*))", "é uma pasta, não um arquivo: $1") ||
      rewrite(reason, R"(Directory does not exist: (.*))", "pasta não encontrada: $1") ||
      rewrite(reason, R"(Directory is actually a file: (.*))", "é um arquivo, não uma pasta: $1") ||
      rewrite(reason, R"(Path does not exist: (.*))", "caminho não encontrado: $1") ||
      rewrite(reason, R"(Path already exists: (.*))", "caminho já existe: $1") ||
      rewriteRange(reason) ||
      rewrite(reason, R"(Value (.*) could not be converted.*)",
              "valor $1 não pôde ser convertido") ||
      rewrite(reason, R"(Failed parsing (.*) as a (.*))", "valor $1 não pôde ser lido como $2") ||
      rewrite(reason, R"(([^]*) not in (\{.*\}))", "$1 não é um dos valores aceitos $2");
  return reason;
}

/// Help text in Portuguese: usage line, argument and option groups, type
/// names, the marks of required and dependent options.
class PortugueseFormatter : public CLI::Formatter {
 public:
  PortugueseFormatter() {
    label("Usage", "Uso");
    label("OPTIONS", "OPÇÕES");
    label("Positionals", "Argumentos");
    label("REQUIRED", "(obrigatório)");
    label("Env", "Ambiente");
    label("Needs", "Exige");
    label("Excludes", "Exclui");
    label("SUBCOMMAND", "SUBCOMANDO");
    label("SUBCOMMANDS", "SUBCOMANDOS");
  }

  /// One option a line, the description in a column aligned by the
  /// characters shown (accented letters take two bytes in UTF-8).
  std::string make_option(const CLI::Option* opt, bool isPositional) const override {
    const std::string name = "  " + make_option_name(opt, isPositional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    const std::size_t shown = utf8Width(name);
    std::string out = name;
    const std::string indent(column_width_, ' ');
    if (!description.empty()) {
      if (shown >= column_width_)
        out += "\n" + indent;
      else
        out += std::string(column_width_ - shown, ' ');
      for (char c : description) {
        out += c;
        if (c == '\n') out += indent;
      }
    }
    return out + "\n";
  }

  /// A positional in the usage line: "NOME..." when it takes more than one
  /// value (CLI11 writes "NOME(1x)" for one to two values).
  std::string make_option_usage(const CLI::Option* opt) const override {
    std::string out = make_option_name(opt, true);
    if (opt->get_expected_max() > 1) out += "...";
    return opt->get_required() ? out : "[" + out + "]";
  }

  std::string make_description(const CLI::App* app) const override {
    const std::string description = app->get_description();
    // A blank line between the description and the usage line below it.
    return description.empty() ? std::string{} : description + "\n\n";
  }

  std::string make_option_opts(const CLI::Option* opt) const override {
    std::ostringstream out;
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    if (opt->get_type_size() != 0) {
      if (!opt->get_type_name().empty()) out << " " << readableTypeName(opt->get_type_name());
      if (!opt->get_default_str().empty()) out << "=" << opt->get_default_str();
      if (opt->get_expected_max() == CLI::detail::expected_max_vector_size)
        out << " ...";
      else if (opt->get_expected_min() > 1)
        out << " x " << opt->get_expected();
      if (opt->get_required()) out << " " << get_label("REQUIRED");
    }
    if (!opt->get_envname().empty())
      out << " (" << get_label("Env") << ": " << opt->get_envname() << ")";
    if (!opt->get_needs().empty()) {
      out << " " << get_label("Needs") << ":";
      for (const CLI::Option* other : opt->get_needs()) out << " " << other->get_name();
    }
    if (!opt->get_excludes().empty()) {
      out << " " << get_label("Excludes") << ":";
      for (const CLI::Option* other : opt->get_excludes()) out << " " << other->get_name();
    }
    return out.str();
  }
};

}  // namespace

CommandApp::CommandApp(const std::string& command, const std::string& description)
    : CLI::App(description, command) {
  formatter(std::make_shared<PortugueseFormatter>());
  option_defaults()->group("Opções");
  set_help_flag("-h,--help", "Mostra esta ajuda e sai");
  set_version_flag("-V,--version", command + " " + OCULTACOES_VERSION, "Mostra a versão e sai");
  failure_message([](const CLI::App*, const CLI::Error& e) { return usageMessage(e) + "\n"; });
  footer("Os nomes das opções valem também com acentos (--saída por --saida).");
}

namespace {

/// Empty when `text` is a finite number, else the reason.
std::string notFinite(const std::string& text) {
  const std::optional<double> value = parseNumberText(text);
  if (!value) return "valor " + text + " não é um número";
  if (!std::isfinite(*value)) return "valor " + text + " não é um número finito";
  return {};
}

}  // namespace

CLI::Validator finiteRange(double min, double max) {
  const CLI::Range range(min, max);
  return CLI::Validator(
      [range](std::string& text) {
        std::string reason = notFinite(text);
        return reason.empty() ? range(text) : reason;
      },
      range.get_description());
}

CLI::Validator altitudeRange() {
  return finiteRange(-90.0, 90.0);
}

CLI::Validator finiteNumber() {
  return CLI::Validator([](std::string& text) { return notFinite(text); }, "");
}

void requireUtf8Name(std::string_view option, std::string_view name) {
  if (!isUtf8(name)) {
    throw Failure(std::string(option) + ": o nome não é UTF-8 válido", kExitUsage);
  }
}

int processorCount() {
  unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(std::min(count, 256U));
}

CLI::Option* addTasksOption(CLI::App& app, int& tasks) {
  tasks = processorCount();
  return app
      .add_option("--tarefas", tasks,
                  "Número de linhas de execução que dividem o trabalho (padrão: o número de "
                  "processadores); o resultado é o mesmo com qualquer número")
      ->type_name("N")
      ->check(CLI::Range(1, 256));
}

CommandApp makeApp(const std::string& command, const std::string& description) {
  commandName() = command;
  return CommandApp(command, description);
}

std::string usageMessage(const CLI::Error& error) {
  std::string text = error.what();
  // The class, not get_name(): some errors carry the command's name there.
  const auto is = [&error](auto* type) {
    return dynamic_cast<std::remove_pointer_t<decltype(type)> const*>(&error) != nullptr;
  };
  if (is(static_cast<CLI::ExtrasError*>(nullptr))) {
    // "The following argument(s) was/were not expected: a b"
    const std::size_t colon = text.find(": ");
    std::string list = colon == std::string::npos ? std::string{} : text.substr(colon + 2);
    const bool many = list.find(' ') != std::string::npos;
    const bool option = !list.empty() && list[0] == '-';
    if (many) return "argumentos inesperados: " + list;
    return (option ? "opção desconhecida: " : "argumento inesperado: ") + list;
  }
  if (is(static_cast<CLI::ArgumentMismatch*>(nullptr))) {
    if (rewrite(text, R"((.*): 1 required .* missing)", "$1: falta o valor") ||
        rewrite(text, R"((.*): (\d+) required .* missing)", "$1: faltam $2 valores") ||
        rewrite(text, R"(Expected exactly (\d+) arguments to (.*), got (\d+))",
                "$2: esperados exatamente $1 valores, recebidos $3") ||
        rewrite(text, R"(Expected at least (\d+) arguments to (.*), got (\d+))",
                "$2: esperados pelo menos $1 valores, recebidos $3") ||
        rewrite(text, R"((.*): At least (\d+) required but received (\d+))",
                "$1: esperados pelo menos $2 valores, recebidos $3") ||
        rewrite(text, R"((.*): At Most (\d+) required but received (\d+))",
                "$1: esperados no máximo $2 valores, recebidos $3") ||
        rewrite(text, R"((.*) was given a disallowed flag override)", "$1 não aceita valor"))
      return text;
    return "número errado de valores";
  }
  if (is(static_cast<CLI::RequiredError*>(nullptr))) {
    if (rewrite(text, R"((-.*) is required)", "falta a opção obrigatória $1") ||
        rewrite(text, R"((.*) is required)", "falta o argumento obrigatório $1"))
      return text;
    return "faltam argumentos obrigatórios";
  }
  if (is(static_cast<CLI::ConversionError*>(nullptr))) {
    if (rewrite(text, R"(Could not convert: (.*) = (.*))", "valor inválido para $1: $2") ||
        rewrite(text, R"(The value (.*) is not an allowed value for (.*))",
                "valor não permitido para $2: $1") ||
        rewrite(text, R"((.*): too many inputs for a flag)", "$1 não aceita valor") ||
        rewrite(text, R"((.*): Should be true/false or a number)",
                "$1: use true/false ou um número"))
      return text;
    return "valor inválido";
  }
  if (is(static_cast<CLI::ValidationError*>(nullptr))) {
    const std::size_t colon = text.find(": ");
    if (colon == std::string::npos) return translateReason(text);
    return text.substr(0, colon) + ": " + translateReason(text.substr(colon + 2));
  }
  if (is(static_cast<CLI::ExcludesError*>(nullptr)) &&
      rewrite(text, R"((.*) excludes (.*))", "$1 não pode ser usado com $2"))
    return text;
  if (is(static_cast<CLI::RequiresError*>(nullptr)) &&
      rewrite(text, R"((.*) requires (.*))", "$1 exige $2"))
    return text;
  if (is(static_cast<CLI::InvalidError*>(nullptr))) return "argumentos posicionais demais";
  return "argumentos inválidos";
}

namespace {

/// The name without the accents Portuguese puts on it ("saída" -> "saida",
/// "catálogo" -> "catalogo", "máx" -> "max"): the option names are written
/// without them, and a user may type them.
std::string withoutAccents(std::string_view name) {
  static const std::pair<std::string_view, char> kLetters[] = {
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'},
      {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ü", 'u'}, {"ç", 'c'}};
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    bool replaced = false;
    for (const auto& [accented, plain] : kLetters) {
      if (name.substr(i, accented.size()) == accented) {
        out += plain;
        i += accented.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += name[i++];
  }
  return out;
}

/// The optimal string alignment distance (edits, with two neighbours
/// swapped counting as one: "lcoal" is one from "local").
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

/// The long option of `app` closest to `name` (both without "--"), when
/// it is near enough to be what was meant; empty otherwise.
std::string closestOption(const CLI::App& app, const std::string& name) {
  std::string best;
  std::size_t bestDistance = 0;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& known : option->get_lnames()) {
      const std::size_t distance = editDistance(name, known);
      if (distance <= 2 && 3 * distance <= known.size() &&
          (best.empty() || distance < bestDistance)) {
        best = known;
        bestDistance = distance;
      }
    }
  }
  return best.empty() ? best : "--" + best;
}

/// Puts the accented spellings of long options in their plain form and
/// refuses, before CLI11 sees it, a long option the command does not have
/// (CLI11 would take it and its value as unexpected arguments). Returns the
/// usage message, empty when every option is known.
std::string checkLongOptions(const CLI::App& app, std::vector<std::string>& arguments) {
  for (std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) continue;
    const std::size_t equals = argument.find('=');
    const std::string name =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (app.get_option_no_throw("--" + name) != nullptr) continue;
    const std::string plain = withoutAccents(name);
    if (plain != name && app.get_option_no_throw("--" + plain) != nullptr) {
      argument = "--" + plain + (equals == std::string::npos ? "" : argument.substr(equals));
      continue;
    }
    const std::string guess = closestOption(app, plain);
    return "opção desconhecida: --" + name + (guess.empty() ? "" : " (quis dizer " + guess + "?)");
  }
  return {};
}

}  // namespace

Failure usageFailure(const std::string& message) {
  return Failure(message + "\n" + kUseHelp, kExitUsage);
}

int parseArguments(CLI::App& app, std::vector<std::string> arguments, std::ostream& out,
                   std::ostream& err) {
  if (const std::string unknown = checkLongOptions(app, arguments); !unknown.empty()) {
    err << app.get_name() << ": " << unknown << "\n" << kUseHelp << "\n" << std::flush;
    return kExitUsage;
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // The help or the version printed: kExitHelp, or 1 when it could not be
  // written whole (a full disk, a closed pipe).
  const auto printed = [&](const std::string& text) {
    if (out << text << std::flush) return kExitHelp;
    err << app.get_name() << ": erro ao escrever na saída padrão\n" << std::flush;
    return 1;
  };
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return printed(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return printed(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& e) {
    return printed(std::string(e.what()) + "\n");
  } catch (const CLI::ParseError& e) {
    err << app.get_name() << ": " << usageMessage(e) << "\n" << kUseHelp << "\n" << std::flush;
    return kExitUsage;
  }
  return 0;
}

int parseArguments(CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseArguments(app, std::move(arguments), std::cout, std::cerr);
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
  const int status = parseArguments(app, argc, argv);
  if (status == 0) return std::nullopt;
  return status == kExitHelp ? 0 : status;
}

namespace {

/// A message made harmless for the terminal, line by line: its line breaks
/// kept, any other control shown as printableText shows it. Messages quote
/// names and cells of files from someone else, which may hold escapes.
std::string printableMessage(std::string_view message) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = message.find('\n', start);
    out += printableText(message.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

/// The body, with every failure it throws told on `err` under the name
/// `command()` gives at that moment (the body itself may name the command
/// through makeApp, so the name is read only once something failed).
int runReporting(const std::function<std::string()>& command, const std::function<int()>& body,
                 std::ostream& err) {
  try {
    return body();
  } catch (const Failure& failure) {
    err << command() << ": " << printableMessage(failure.what()) << std::endl;
    return failure.status;
  } catch (const std::bad_alloc&) {
    err << command() << ": memória insuficiente" << std::endl;
    return 1;
  } catch (const std::exception& e) {
    err << command() << ": " << printableMessage(e.what()) << std::endl;
    return 1;
  }
}

}  // namespace

int runCommand(std::string_view command, const std::function<int()>& body, std::ostream& err) {
  return runReporting([command] { return std::string(command); }, body, err);
}

int runCommand(const std::function<int()>& body) {
  return runReporting([] { return commandName(); }, body, std::cerr);
}

}  // namespace ocultacoes::companion
