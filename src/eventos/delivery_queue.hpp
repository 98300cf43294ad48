#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ocultacoes::eventos {

/// Where an item stands in the order of delivery: by instant, then by
/// site, then by the order its conjunction was found.
struct DeliveryTurn {
  double instant;        // Julian day (UT): the immersion
  std::size_t site;      // index of the site in the request
  std::size_t sequence;  // order of finding of the conjunction
};

/// Whether `a` is delivered after `b`.
inline bool deliveredAfter(const DeliveryTurn& a, const DeliveryTurn& b) {
  if (a.instant != b.instant) {
    return a.instant > b.instant;
  }
  if (a.site != b.site) {
    return a.site > b.site;
  }
  return a.sequence > b.sequence;
}

/// Items found out of order (threads, conjunctions that overlap) handed on
/// in order: each is held with its turn, and those whose instants come
/// before a time that nothing later found can precede are delivered.
///
/// The items wait in slots reused as they leave, their turns in a heap
/// (earliest on top), so that the heap moves only the small turns.
///
/// Notes:
/// 1. Delivering an item whose turn comes before one already delivered is
///    a fault of the caller's bound: std::logic_error.
template <typename Item>
class DeliveryQueue {
 public:
  /// Keeps `item` until its turn.
  void hold(const DeliveryTurn& turn, Item&& item) {
    std::size_t slot = kept_.size();
    if (freeSlots_.empty()) {
      kept_.push_back(std::move(item));
    } else {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
      kept_[slot] = std::move(item);
    }
    turns_.push_back({turn, slot});
    std::push_heap(turns_.begin(), turns_.end(), later);
  }

  /// Hands to `deliver`, in order, every item held whose instant is before
  /// `instant`; how many.
  template <typename Deliver>
  std::size_t deliverBefore(double instant, const Deliver& deliver) {
    std::size_t count = 0;
    while (!turns_.empty() && turns_.front().turn.instant < instant) {
      std::pop_heap(turns_.begin(), turns_.end(), later);
      Waiting next = turns_.back();
      turns_.pop_back();
      if (delivered_ && deliveredAfter(last_, next.turn)) {
        throw std::logic_error("occultation found after a later one was delivered");
      }
      last_ = next.turn;
      delivered_ = true;
      ++count;
      deliver(std::move(kept_[next.slot]));
      kept_[next.slot] = {};
      freeSlots_.push_back(next.slot);
    }
    return count;
  }

  /// How many items wait.
  std::size_t size() const { return turns_.size(); }

 private:
  struct Waiting {
    DeliveryTurn turn;
    std::size_t slot;
  };
  static bool later(const Waiting& a, const Waiting& b) { return deliveredAfter(a.turn, b.turn); }

  std::vector<Item> kept_;
  std::vector<std::size_t> freeSlots_;
  std::vector<Waiting> turns_;
  bool delivered_ = false;
  DeliveryTurn last_{0, 0, 0};
};

}  // namespace ocultacoes::eventos
