#pragma once

#include <QString>
#include <memory>
#include <vector>

// A list that owns its objects. The program keeps one global list, created first at start-up and
// destroyed last; whatever instance AddObjeto is called on, the object joins the global list and is
// freed when that list is destroyed, in the order added.
class TObjLista
{
public:
    // The first instance alive becomes the global list.
    TObjLista();
    ~TObjLista();
    TObjLista(const TObjLista &) = delete;
    TObjLista &operator=(const TObjLista &) = delete;

    QString Name;

    template <class T>
    void AddObjeto(T *objeto)
    {
        if (objeto)
            Global().ListaLocalString.emplace_back(objeto, [](void *p) { delete static_cast<T *>(p); });
    }
    int Count() const { return int(ListaLocalString.size()); }

    // The registered global list; without one, a list that lives until the program exits.
    static TObjLista &Global();

private:
    std::vector<std::unique_ptr<void, void (*)(void *)>> ListaLocalString;
};
