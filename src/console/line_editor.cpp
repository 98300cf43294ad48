/*
 * Turns key bytes into an edited answer with a small state machine, and collects beside it the
 * echo that brings a screen up to date. Feeding returns true at the line end, when the answer can
 * be read. The editor never resets its answer afterwards, so each line needs a new one.
 */
#include "console/line_editor.hpp"

namespace ocultacoes {
namespace {

bool isLineEnd(unsigned char byte) {
  return byte == '\r' || byte == '\n';
}

}  // namespace

bool LineEditor::feed(unsigned char byte) {
  switch (state_) {
    case State::Normal:
      return feedNormal(byte);
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        csiHasParameters_ = false;
        return false;
      }
      if (byte == 'O') {
        state_ = State::Ss3;
        return false;
      }
      // A lone Esc, then the byte as a key of its own.
      clear();
      // Must precede feedNormal, which may set Escape again when the byte is a second Esc.
      state_ = State::Normal;
      return feedNormal(byte);
    case State::Csi:
      if (isLineEnd(byte)) {
        state_ = State::Normal;
        return true;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        // ESC [ D removes a character; ESC [ 1 D does not, since the 1 has set the flag.
        if (byte == 'D' && !csiHasParameters_) {
          removeLast();
        }
        state_ = State::Normal;
        return false;
      }
      csiHasParameters_ = true;
      return false;
    case State::Ss3:
      state_ = State::Normal;
      if (isLineEnd(byte)) {
        return true;
      }
      if (byte == 'D') {
        removeLast();
      }
      return false;
  }
  return false;
}

bool LineEditor::feedNormal(unsigned char byte) {
  if (isLineEnd(byte)) {
    return true;
  }
  if (byte >= 32 && byte <= 126) {
    // Past the limit a character is neither stored nor echoed, so screen and answer stay equal.
    if (answer_.size() < kMaxAnswerLength) {
      answer_ += static_cast<char>(byte);
      echo_ += static_cast<char>(byte);
    }
  } else if (byte == kBackspace || byte == kDelete) {
    removeLast();
  } else if (byte == kEscape) {
    state_ = State::Escape;
  }
  return false;
}

void LineEditor::escapeTimedOut() {
  if (state_ == State::Escape) {
    clear();
    state_ = State::Normal;
  }
}

void LineEditor::removeLast() {
  // With nothing left to remove no rub-out is sent, which would otherwise erase the prompt.
  if (!answer_.empty()) {
    answer_.pop_back();
    echo_ += kRubOut;
  }
}

void LineEditor::clear() {
  while (!answer_.empty()) {
    removeLast();
  }
}

std::string LineEditor::takeEcho() {
  std::string echo;
  echo.swap(echo_);
  return echo;
}

std::optional<std::string> readScriptedLine(const std::function<int()>& next, bool& pendingCr) {
  LineEditor editor;
  bool any = false;
  while (true) {
    int c = next();
    if (c < 0) {
      if (!any) {
        return std::nullopt;
      }
      // A lone Esc at the very end still clears.
      editor.escapeTimedOut();
      return editor.answer();
    }
    // For "ab\r\ncd" the first call ends at CR and the second drops the LF before `any` is set, so
    // it makes no empty answer.
    if (pendingCr) {
      pendingCr = false;
      if (c == '\n') {
        continue;
      }
    }
    any = true;
    auto byte = static_cast<unsigned char>(c);
    if (editor.feed(byte)) {
      pendingCr = byte == '\r';
      return editor.answer();
    }
  }
}

}  // namespace ocultacoes
