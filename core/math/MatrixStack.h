#pragma once
// Fixed-depth matrix stack behind the scripts' immediate-mode push and pop.
#include "core/math/Matrix4x4.h"

class MatrixStack
{
public:
    enum
    {
        kMaxDepth = 16
    };

    MatrixStack();

    // At most 15 pushes can be outstanding; more log an error and change
    // nothing.
    void Push(const Matrix4x4f& matrix);
    // Logs an error and changes nothing without an outstanding push.
    void Pop();
    // After Pop, the matrix of the matching Push.
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int m_Depth;
};

// The process-wide stacks for the device's view, world and projection
// matrices (main thread only).
MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();
