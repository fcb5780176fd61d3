// A registry that counts the calls made through it and passes each on to another one:
// every call is one round trip to the registry.
#pragma once

#include "platform/registry.h"

namespace bench {

struct RoundTrips {
  int open = 0, create = 0, enumerate = 0, enumerate_values = 0, query = 0, set = 0, close = 0,
      remove = 0;

  int Total() const {
    return open + create + enumerate + enumerate_values + query + set + close + remove;
  }
  // Whether no kind of call is made more often than in `limit`.
  bool Within(const RoundTrips& limit) const {
    return open <= limit.open && create <= limit.create && enumerate <= limit.enumerate &&
           enumerate_values <= limit.enumerate_values && query <= limit.query &&
           set <= limit.set && close <= limit.close && remove <= limit.remove;
  }
};

class CountingRegistry : public platform::Registry {
 public:
  explicit CountingRegistry(platform::Registry& inner) : inner_(inner) {}

  int32_t OpenKey(platform::RegKey parent, std::string_view path, uint32_t access,
                  platform::RegKey* key) override {
    ++trips.open;
    return inner_.OpenKey(parent, path, access, key);
  }
  int32_t CreateKey(platform::RegKey parent, std::string_view path, uint32_t access,
                    platform::RegKey* key, bool* created) override {
    ++trips.create;
    return inner_.CreateKey(parent, path, access, key, created);
  }
  int32_t EnumKey(platform::RegKey key, uint32_t index, std::string* name) override {
    ++trips.enumerate;
    return inner_.EnumKey(key, index, name);
  }
  int32_t EnumValue(platform::RegKey key, uint32_t index, std::string* name, uint32_t* type,
                    std::string* bytes) override {
    ++trips.enumerate_values;
    return inner_.EnumValue(key, index, name, type, bytes);
  }
  int32_t QueryValue(platform::RegKey key, std::string_view name, uint32_t* type,
                     std::string* bytes) override {
    ++trips.query;
    return inner_.QueryValue(key, name, type, bytes);
  }
  int32_t SetString(platform::RegKey key, std::string_view name, std::string_view text) override {
    ++trips.set;
    return inner_.SetString(key, name, text);
  }
  int32_t SetValue(platform::RegKey key, std::string_view name, uint32_t type,
                   std::string_view bytes) override {
    ++trips.set;
    return inner_.SetValue(key, name, type, bytes);
  }
  int32_t DeleteKey(platform::RegKey parent, std::string_view name) override {
    ++trips.remove;
    return inner_.DeleteKey(parent, name);
  }
  int32_t DeleteValue(platform::RegKey key, std::string_view name) override {
    ++trips.remove;
    return inner_.DeleteValue(key, name);
  }
  int32_t CloseKey(platform::RegKey key) override {
    ++trips.close;
    return inner_.CloseKey(key);
  }

  RoundTrips trips;

 private:
  platform::Registry& inner_;
};

}  // namespace bench
