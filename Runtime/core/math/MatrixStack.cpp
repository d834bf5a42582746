/*
 * Implements a bounded matrix stack whose push and pop report an error and change nothing at their
 * limits, plus three process-wide instances built on first use.
 */
#include "Runtime/core/math/MatrixStack.h"

#include "Runtime/core/log/LogAssert.h"

MatrixStack::MatrixStack() : m_Depth(1)
{
    m_Matrices[0].MakeIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    // Depth starts at 1, so kMaxDepth - 1 pushes fit before this refuses.
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

MatrixStack& GetViewMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetWorldMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetProjectionMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}
