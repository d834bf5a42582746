/*
 * Describes the spline kit's types to the managed runtime: the names, fields and methods by which
 * managed code finds the C++ ones. Fields are bound by member pointer or offset, so the runtime
 * works on the same memory as the C++ code. Splines and groups both name SplineBase as their
 * parent, and calls made through that base are sorted out by its own methods.
 */
#include "managed/kits/curvy/Curvy.h"

#include "Platform/ambrel/ClassBuilder.h"

AMBREL_CLASSES(CurvyKit)
{
    using namespace ambrel;
    using namespace Curvy;
    // For state that exists only at run time. It isn't saved with the object; Spline's Awake and
    // Refresh build the list and the initialised flag anew.
    constexpr uint16_t kHidden = kFieldPrivate | kFieldNotSerialized;
    const char* ns = kCurvyNamespace;
    using V3Array = ArrayOf<Vector3>*;

    // The underlying type has to stay the same as that of the C++ enum, int32_t.
    DefineEnum<int32_t>(kCurvyAssembly, ns, "SplineInterpolation");
    DefineClass<ControlPoint>(kCurvyAssembly, ns, "ControlPoint")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("handleIn", &ControlPoint::handleIn)
        .Field("handleOut", &ControlPoint::handleOut)
        .Field("independentHandles", &ControlPoint::independentHandles)
        .Field("m_Removed", &ControlPoint::m_Removed, kHidden)
        .Method<&ControlPoint::get_HandleIn>("get_HandleIn")
        .Method<&ControlPoint::set_HandleIn>("set_HandleIn")
        .Method<&ControlPoint::get_HandleOut>("get_HandleOut")
        .Method<&ControlPoint::set_HandleOut>("set_HandleOut")
        .Method<&ControlPoint::get_IndependentHandles>("get_IndependentHandles")
        .Method<&ControlPoint::set_IndependentHandles>("set_IndependentHandles")
        .Method<&ControlPoint::HandleInPosition>("HandleInPosition")
        .Method<&ControlPoint::HandleOutPosition>("HandleOutPosition")
        .Method<&ControlPoint::get_Spline>("get_Spline");
    // GetApproximation has two overloads under one name, so each cast picks the one meant.
    // get_IsInitialized is registered here and not again on the derived classes, because the base
    // version forwards to them.
    DefineClass<SplineBase>(kCurvyAssembly, ns, "SplineBase")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&SplineBase::GetAllSplines>("GetAllSplines")
        .Method<&SplineBase::IsSpline>("IsSpline")
        .Method<&SplineBase::IsGroup>("IsGroup")
        .Method<&SplineBase::get_IsInitialized>("get_IsInitialized")
        .Method<static_cast<V3Array (SplineBase::*)(bool)>(&SplineBase::GetApproximation)>("GetApproximation")
        .Method<static_cast<V3Array (SplineBase::*)()>(&SplineBase::GetApproximation)>("GetApproximation");
    // The control point list has no element type in C++, so ControlPoint is named here. Both forms
    // of Add share one managed name and differ in their parameters.
    DefineClass<Spline>(kCurvyAssembly, ns, "Spline")
        .Parent(ns, "SplineBase")
        .Field("interpolation", &Spline::interpolation)
        .Field("closed", &Spline::closed)
        .Field("granularity", &Spline::granularity)
        .FieldOfGenericType("m_ControlPoints", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "ControlPoint"}}, detail::MemberOffset(&Spline::m_ControlPoints), kHidden)
        .Field("m_Initialized", &Spline::m_Initialized, kHidden)
        .Method<&Spline::get_Interpolation>("get_Interpolation")
        .Method<&Spline::set_Interpolation>("set_Interpolation")
        .Method<&Spline::get_Closed>("get_Closed")
        .Method<&Spline::set_Closed>("set_Closed")
        .Method<&Spline::get_ControlPointCount>("get_ControlPointCount")
        .Method<&Spline::GetControlPoint>("GetControlPoint")
        .Method<&Spline::IndexOf>("IndexOf")
        .Method<&Spline::get_SegmentCount>("get_SegmentCount")
        .Method<static_cast<ControlPoint* (Spline::*)(ControlPoint*)>(&Spline::Add)>("Add")
        .Method<static_cast<ControlPoint* (Spline::*)()>(&Spline::Add)>("Add")
        .Method<&Spline::Delete>("Delete")
        .Method<&Spline::Clear>("Clear")
        .Method<&Spline::ClearList>("ClearList")
        .Method<&Spline::Refresh>("Refresh")
        .Method<&Spline::PointAt>("PointAt")
        .Method<&Spline::NearestPosition>("NearestPosition")
        .Method<&Spline::SegmentAt>("SegmentAt")
        .Method<&Spline::NearestPoint>("NearestPoint");
    DefineClass<SplineGroup>(kCurvyAssembly, ns, "SplineGroup")
        .Parent(ns, "SplineBase")
        .Field("splines", &SplineGroup::splines)
        .Method<&SplineGroup::get_Count>("get_Count")
        .Method<&SplineGroup::GetSpline>("GetSpline");
    // The C++ struct has no fields and doesn't derive from Object, so the size of a bare Object is
    // passed. Sealed together with abstract is how the runtime marks a static class.
    DefineClass(kCurvyAssembly, ns, "SplineMeshBuilder", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&SplineMeshBuilder::Build>("Build");
}
