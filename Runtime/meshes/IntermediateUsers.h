#pragma once
// The one-frame renderers that draw a mesh: the mesh tells them when its
// bounds change and when it is deleted. An intermediate renderer is in at
// most one such list and leaves it when it is destroyed. Main thread.
class IntermediateRenderer;

enum IntermediateUsersNotification : int
{
    kIntermediateAssetDeleted = 0,
    kIntermediateBoundsChanged = 1,
};

class IntermediateUsers
{
public:
    IntermediateUsers() = default;
    ~IntermediateUsers() { Clear(); }
    IntermediateUsers(const IntermediateUsers&) = delete;
    IntermediateUsers& operator=(const IntermediateUsers&) = delete;

    // Appends at the end; a renderer listed elsewhere leaves that list first.
    void Add(IntermediateRenderer& renderer);
    // Unlinks the renderer from the list it is in, if any.
    static void Remove(IntermediateRenderer& renderer);
    void Clear();
    int GetCount() const;
    const IntermediateRenderer* GetFirst() const { return m_First; }

    // In list order: the asset-deleted operation of each renderer for kind 0,
    // the bounds-changed one for kind 1; other kinds do nothing. A renderer
    // may leave the list from its operation.
    static void Notify(IntermediateUsers& list, int kind);

private:
    IntermediateRenderer* m_First = nullptr;
    IntermediateRenderer* m_Last = nullptr;
};
