// A registry that counts the calls made through it and passes each on to another one:
// every call is one round trip to the registry.
#pragma once

#include <mutex>

#include "platform/registry.h"

namespace bench {

// One counter for each kind of call, all starting at zero. A designated initializer may leave
// kinds out, and as a limit a kind left out then allows no call at all.
struct RoundTrips {
  int open = 0, create = 0, enumerate = 0, enumerate_values = 0, query = 0, set = 0, close = 0,
      remove = 0, count_subkeys = 0, notify = 0;

  // Sums the kinds for a report; two runs with the same total can still differ in their kinds,
  // which Within tells apart.
  int Total() const {
    return open + create + enumerate + enumerate_values + query + set + close + remove +
           count_subkeys + notify;
  }
  // Whether no kind of call is made more often than in `limit`.
  bool Within(const RoundTrips& limit) const {
    // Compared kind by kind, so a saving in one kind does not pay for excess in another: 3 opens
    // and 5 queries against a limit of 2 and 10 fail, though 8 calls are fewer than 12.
    return open <= limit.open && create <= limit.create && enumerate <= limit.enumerate &&
           enumerate_values <= limit.enumerate_values && query <= limit.query &&
           set <= limit.set && close <= limit.close && remove <= limit.remove &&
           count_subkeys <= limit.count_subkeys && notify <= limit.notify;
  }
};

// Each counted override adds to its kind first and then returns the inner registry's result
// unchanged, so a call that fails is counted too. Code under measurement takes it as a
// platform::Registry and needs no change.
class CountingRegistry : public platform::Registry {
 public:
  // Keeps a reference and owns nothing: the inner registry must outlive this object.
  explicit CountingRegistry(platform::Registry& inner) : inner_(inner) {}

  int32_t OpenKey(platform::RegKey parent, std::string_view path, uint32_t access,
                  platform::RegKey* key) override {
    Count(&RoundTrips::open);
    return inner_.OpenKey(parent, path, access, key);
  }
  int32_t CreateKey(platform::RegKey parent, std::string_view path, uint32_t access,
                    platform::RegKey* key, bool* created) override {
    Count(&RoundTrips::create);
    return inner_.CreateKey(parent, path, access, key, created);
  }
  int32_t EnumKey(platform::RegKey key, uint32_t index, std::string* name,
                  uint64_t* last_written) override {
    Count(&RoundTrips::enumerate);
    return inner_.EnumKey(key, index, name, last_written);
  }
  int32_t CountSubkeys(platform::RegKey key, uint32_t* count, uint64_t* last_written) override {
    Count(&RoundTrips::count_subkeys);
    return inner_.CountSubkeys(key, count, last_written);
  }
  // The clock is no call of the registry.
  uint64_t Now() override { return inner_.Now(); }
  int32_t EnumValue(platform::RegKey key, uint32_t index, std::string* name, uint32_t* type,
                    std::string* bytes) override {
    Count(&RoundTrips::enumerate_values);
    return inner_.EnumValue(key, index, name, type, bytes);
  }
  int32_t QueryValue(platform::RegKey key, std::string_view name, uint32_t* type,
                     std::string* bytes) override {
    Count(&RoundTrips::query);
    return inner_.QueryValue(key, name, type, bytes);
  }
  int32_t SetString(platform::RegKey key, std::string_view name, std::string_view text) override {
    // Shares its counter with SetValue: both write one value.
    Count(&RoundTrips::set);
    return inner_.SetString(key, name, text);
  }
  int32_t SetValue(platform::RegKey key, std::string_view name, uint32_t type,
                   std::string_view bytes) override {
    Count(&RoundTrips::set);
    return inner_.SetValue(key, name, type, bytes);
  }
  int32_t DeleteKey(platform::RegKey parent, std::string_view name) override {
    // Keys and values removed are counted together, here and in DeleteValue.
    Count(&RoundTrips::remove);
    return inner_.DeleteKey(parent, name);
  }
  int32_t DeleteValue(platform::RegKey key, std::string_view name) override {
    Count(&RoundTrips::remove);
    return inner_.DeleteValue(key, name);
  }
  int32_t CloseKey(platform::RegKey key) override {
    Count(&RoundTrips::close);
    return inner_.CloseKey(key);
  }
  int32_t NotifyChange(platform::RegKey key, bool subtree, uint32_t filter,
                       platform::ChangeEvent& event) override {
    Count(&RoundTrips::notify);
    return inner_.NotifyChange(key, subtree, filter, event);
  }

  // Public and read without the lock, so read or copy it only once the threads that make calls
  // have finished.
  RoundTrips trips;

 private:
  // Calls may come from several threads at once.
  void Count(int RoundTrips::*kind) {
    // The lock covers the increment alone and is released before the inner call starts, so
    // counting does not make calls from different threads wait for each other's registry work.
    const std::lock_guard lock(mutex_);
    ++(trips.*kind);
  }

  platform::Registry& inner_;
  std::mutex mutex_;
};

}  // namespace bench
