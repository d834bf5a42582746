#pragma once
// The intrusive lists of the audio code: each element carries a node per
// list it can be in (a node knows its element), each list is a sentinel
// node. Walks take the next node before they call out, so an element may
// leave the list while it is visited. Main thread only.
#include "Runtime/objects/IntrusiveListNode.h"

#include <cstddef>

template <class T> struct AudioListNode
{
    AudioListNode* prev = nullptr;
    AudioListNode* next = nullptr;
    T* owner = nullptr;

    explicit AudioListNode(T* element = nullptr) : owner(element) {}
    ~AudioListNode() { Unlink(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    bool IsLinked() const { return next != nullptr; }
    void Unlink() { velto::intrusive_list::Unlink(*this); }
};

template <class T> class AudioList
{
public:
    AudioList()
    {
        m_Root.prev = &m_Root;
        m_Root.next = &m_Root;
    }
    ~AudioList() { Clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    bool empty() const { return m_Root.next == &m_Root; }
    // Appends as the newest entry (unlinking the node first).
    void push_back(AudioListNode<T>& node) { velto::intrusive_list::InsertBefore(node, m_Root); }
    T* front() const { return empty() ? nullptr : m_Root.next->owner; }
    T* back() const { return empty() ? nullptr : m_Root.prev->owner; }
    bool Contains(const AudioListNode<T>& node) const
    {
        for (const AudioListNode<T>* n = m_Root.next; n != &m_Root; n = n->next)
            if (n == &node)
                return true;
        return false;
    }
    size_t size() const
    {
        size_t count = 0;
        for (const AudioListNode<T>* n = m_Root.next; n != &m_Root; n = n->next)
            ++count;
        return count;
    }
    // Unlinks every entry.
    void Clear()
    {
        while (!empty())
            m_Root.next->Unlink();
    }
    // Calls f(element) oldest first; f may unlink the element it is given.
    template <class F> void ForEach(F&& f)
    {
        for (AudioListNode<T>* n = m_Root.next; n != &m_Root;)
        {
            AudioListNode<T>* next = n->next;
            f(*n->owner);
            n = next;
        }
    }
    AudioListNode<T>* Begin() { return m_Root.next; }
    AudioListNode<T>* End() { return &m_Root; }

private:
    AudioListNode<T> m_Root;
};
