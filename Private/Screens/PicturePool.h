#pragma once

// The pool every picture builder takes its pictures from: the first picture only the pool still holds
// (the render thread and the game screen have let it go) is reused, else a new one is made and kept. A
// picture handed out is not written again until it is free, so the render thread may hold it as long as
// it needs. Game thread only.

#include <memory>
#include <vector>

namespace Varnoth
{

template <class T>
class TPicturePool
{
  public:
    // `make` builds a new picture when none is free.
    template <class Make>
    std::shared_ptr<T> Take(Make&& make)
    {
        for (const std::shared_ptr<T>& picture : Pictures)
            if (picture.use_count() == 1)
                return picture;
        Pictures.push_back(make());
        return Pictures.back();
    }
    std::shared_ptr<T> Take()
    {
        return Take([] { return std::make_shared<T>(); });
    }

    void Reset() { Pictures.clear(); }
    std::size_t Size() const noexcept { return Pictures.size(); }

  private:
    std::vector<std::shared_ptr<T>> Pictures;
};

} // namespace Varnoth
