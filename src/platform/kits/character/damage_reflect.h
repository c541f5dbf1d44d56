// Scene-data fields of a damage record held by a component (see reflectDamage in damage.h).
#pragma once

#include <string>

namespace sky {

template <class T>
void reflectDamage(Reflector<T>& r, const char* prefix, Damage T::*member) {
  std::string p(prefix);
  r.template fieldAt<int>((p + ".amount").c_str(), [member](T& c) { return &(c.*member).amount; });
  r.template fieldAt<std::string>((p + ".damageType").c_str(),
                                  [member](T& c) { return &(c.*member).damageType; });
  r.template fieldAt<bool>((p + ".hitReaction").c_str(), [member](T& c) { return &(c.*member).hitReaction; });
}

}  // namespace sky
