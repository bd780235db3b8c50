#pragma once
// One visitor out of one lambda per alternative, for std::visit: a variant
// that gains an alternative no lambda takes no longer compiles where it is
// visited.
//
//   std::visit(platform::Overloaded{[](const A& a) { … }, [](const B& b) { … }}, v);

namespace pelvaro::platform {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace pelvaro::platform
