/*
 * Maps system error numbers to fixed Portuguese phrases through a single switch, with a numbered
 * fallback for the rest.
 */
#include "sky/system_error.hpp"

#include <cerrno>

namespace ocultacoes::sky {

// Works only from its argument and does not read errno, so a caller must save errno before any
// call that could change it.
std::string systemErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "arquivo ou pasta não existe";
    case ENOTDIR:
      return "um componente do caminho não é uma pasta";
    case EACCES:
    case EPERM:
      return "permissão negada";
    case EEXIST:
      return "já existe";
    case EISDIR:
      return "é uma pasta";
    case ENOSPC:
      return "não há espaço no disco";
    case EDQUOT:
      return "cota de disco excedida";
    case EROFS:
      return "sistema de arquivos somente de leitura";
    case ENAMETOOLONG:
      return "nome longo demais";
    case EIO:
      return "erro de entrada e saída";
    case EMFILE:
    case ENFILE:
      return "arquivos abertos demais";
    case ELOOP:
      return "ligações simbólicas demais";
    case EXDEV:
      return "pastas em sistemas de arquivos diferentes";
    case EPIPE:
      return "a saída foi fechada";
    case ENXIO:
      return "dispositivo ou endereço inexistente";
    case EFBIG:
      return "arquivo grande demais";
    default:
      // Zero and unlisted numbers land here; keeping the number, as in "erro do sistema 0", still
      // tells them apart.
      return "erro do sistema " + std::to_string(errorNumber);
  }
}

}  // namespace ocultacoes::sky
