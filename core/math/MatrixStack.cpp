/*
 * Saves and restores matrices in a fixed array, with one shared stack each for view, world and
 * projection, constructed on the first call.
 */
#include "core/math/MatrixStack.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

MatrixStack::MatrixStack() : m_Depth(1)
{
    m_Matrices[0].MakeIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    VELTO_FAIL_IF(m_Depth >= kMaxDepth, "Matrix stack full depth reached");
    // Push at depth 1 fills slot 0; the matching Pop returns to depth 1, where GetMatrix reads
    // slot 0.
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    VELTO_FAIL_IF(m_Depth <= 1, "Matrix stack empty");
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
