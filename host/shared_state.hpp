#pragma once
// Native state shared with the command handlers, one object per type,
// registered once at start-up and kept for the life of the process.
#include <map>
#include <memory>
#include <typeindex>

namespace okapix::host {

class EtatsPartages {
 public:
  // False when an object of this type is already registered (a programming
  // error the caller turns into a stop).
  template <typename T>
  bool enregistrer(std::shared_ptr<T> etat) {
    return etats_.emplace(std::type_index(typeid(T)), std::move(etat)).second;
  }

  template <typename T>
  std::shared_ptr<T> obtenir() const {
    const auto it = etats_.find(std::type_index(typeid(T)));
    return it == etats_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> etats_;
};

}  // namespace okapix::host
