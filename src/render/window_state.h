// The renderer of the running window, if any (the screenshot step draws with it).
#pragma once

namespace sky::render {
class Renderer;
namespace detail {
void setWindowRenderer(Renderer* r);
Renderer* windowRenderer();
}  // namespace detail
}  // namespace sky::render
