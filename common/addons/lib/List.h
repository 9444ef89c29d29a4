#pragma once
// The program's own singly linked list: the head's previous link names the tail, so appending and
// finding the tail take one step.

template <class T> struct ListNode
{
    explicit ListNode(const T &value)
        : _value(value)
        , _next(nullptr)
        , _last(this)
    {
    }

    T _value;
    ListNode *_next;
    ListNode *_last;
};

template <class T> class List
{
public:
    using Node = ListNode<T>;

    List()
        : _head(nullptr)
    {
    }
    List(const List &other)
        : _head(nullptr)
    {
        AppendAll(other);
    }
    ~List() { Clear(); }
    List &operator=(const List &other)
    {
        if (this == &other)
            return *this;
        Clear();
        AppendAll(other);
        return *this;
    }

    Node *Append(const T &value)
    {
        Node *node = new Node(value);
        if (_head == nullptr) {
            _head = node;
            return node;
        }
        Node *tail = _head->_last;
        tail->_next = node;
        node->_last = tail;
        _head->_last = node;
        return node;
    }

    Node *InsertBefore(Node *before, const T &value)
    {
        if (before == nullptr)
            return Append(value);
        Node *node = new Node(value);
        node->_next = before;
        if (before == _head) {
            node->_last = _head->_last;
            before->_last = node;
            _head = node;
            return node;
        }
        Node *previous = before->_last;
        previous->_next = node;
        node->_last = previous;
        before->_last = node;
        return node;
    }

    void AppendAll(const List &other)
    {
        // Walk a snapshot of the count so appending a list to itself ends.
        const int count = other.Count();
        Node *node = other._head;
        for (int i = 0; i < count && node != nullptr; ++i, node = node->_next)
            Append(node->_value);
    }

    void Remove(Node *node)
    {
        if (node == nullptr || _head == nullptr)
            return;
        if (node == _head && node->_next == nullptr) {
            _head = nullptr;
            delete node;
            return;
        }
        Node *previous = node->_last;
        Node *next = node->_next;
        if (node == _head) {
            _head = next;
            next->_last = previous; // previous of the head is the tail
        } else {
            previous->_next = next;
            if (next != nullptr)
                next->_last = previous;
            else
                _head->_last = previous; // removed the tail
        }
        delete node;
    }

    void Clear()
    {
        while (_head != nullptr) {
            Node *next = _head->_next;
            delete _head;
            _head = next;
        }
    }

    int Count() const
    {
        int count = 0;
        for (const Node *node = _head; node != nullptr; node = node->_next)
            ++count;
        return count;
    }

    // 0 gives the tail, n >= 1 the n-th node from the head, a negative n the head.
    Node *Get(int n) const
    {
        if (_head == nullptr)
            return nullptr;
        if (n == 0)
            return _head->_last;
        if (n < 0)
            return _head;
        Node *node = _head;
        for (int i = 1; i < n && node != nullptr; ++i)
            node = node->_next;
        return node;
    }

    int Position(const Node *target) const
    {
        int position = 1;
        for (const Node *node = _head; node != nullptr; node = node->_next, ++position) {
            if (node == target)
                return position;
        }
        return 0;
    }

    Node *Head() const { return _head; }

    Node *_head;
};

// A cursor that steps on before the caller sees the node, so the caller may remove it.
template <class T> struct ListIterator
{
    ListIterator()
        : _head(nullptr)
        , _current(nullptr)
    {
    }
    explicit ListIterator(const List<T> &list)
        : _head(list._head)
        , _current(list._head)
    {
    }

    ListNode<T> *Next()
    {
        ListNode<T> *node = _current;
        if (node != nullptr)
            _current = node->_next;
        return node;
    }

    ListNode<T> *_head;
    ListNode<T> *_current;
};
