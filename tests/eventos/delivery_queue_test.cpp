// The in-order delivery of the search's events: by instant, then site, then
// order of finding, whatever the order they are held in; a bound that lets
// a late event through is caught.

#include "eventos/delivery_queue.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ocultacoes::eventos {
namespace {

TEST(DeliveryQueue, DeliversInOrderOfInstantSiteAndFinding) {
  DeliveryQueue<std::string> queue;
  // Held out of order, with ties of instant (broken by site) and of
  // instant and site (broken by the order of finding).
  queue.hold({3.0, 0, 5}, "c");
  queue.hold({1.0, 2, 1}, "b");
  queue.hold({1.0, 0, 9}, "a2");
  queue.hold({1.0, 0, 4}, "a1");
  queue.hold({7.0, 0, 0}, "late");
  std::vector<std::string> out;
  auto deliver = [&](std::string&& s) { out.push_back(std::move(s)); };
  EXPECT_EQ(queue.deliverBefore(3.0, deliver), 3u);  // 3.0 itself waits
  EXPECT_EQ(out, (std::vector<std::string>{"a1", "a2", "b"}));
  // Slots are reused: one held after a delivery keeps its place in order.
  queue.hold({5.0, 1, 6}, "d");
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.deliverBefore(1e9, deliver), 3u);
  EXPECT_EQ(out, (std::vector<std::string>{"a1", "a2", "b", "c", "d", "late"}));
  EXPECT_EQ(queue.size(), 0u);
}

TEST(DeliveryQueue, AnEventEarlierThanOneDeliveredIsAFault) {
  DeliveryQueue<int> queue;
  queue.hold({2.0, 0, 0}, 1);
  queue.deliverBefore(2.5, [](int&&) {});
  queue.hold({2.0, 0, 0}, 2);  // the same turn again: not after the one delivered, fine
  queue.deliverBefore(2.5, [](int&&) {});
  queue.hold({1.5, 3, 1}, 3);  // found too late: its turn has passed
  EXPECT_THROW(queue.deliverBefore(2.5, [](int&&) {}), std::logic_error);
}

}  // namespace
}  // namespace ocultacoes::eventos
