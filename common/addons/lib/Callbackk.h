#pragma once
// A call from a lower layer into the user interface, without the lower layer knowing the class.

class Callbackk
{
public:
    // Virtual so that deleting through the base is defined.
    virtual ~Callbackk() = default;
    virtual void operator()() = 0;
};

// Binds an object of a user-interface class and one of its member functions.
template <class T> class ClassCallbackk : public Callbackk
{
public:
    using Method = void (T::*)();

    ClassCallbackk(T *object, Method method)
        : _object(object)
        , _method(method)
    {
    }

    void operator()() override
    {
        if (_object != nullptr && _method != nullptr)
            (_object->*_method)();
    }

private:
    T *_object;
    Method _method;
};
