# The state-machine behaviour and animator tests make their controllers with
# the data builder.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_mono velto_test_player velto_databuild)

# A script member named after a message with a signature the engine does not
# take fails the build, with the message's text.
set(_refused_cases
  "UPDATE_TAKES_AN_ARGUMENT|Update must be void Update\\(\\) to receive the message"
  "UPDATE_RETURNS_A_VALUE|Update must be void Update\\(\\) to receive the message"
  "COLLISION_OF_THE_WRONG_TYPE|OnCollisionEnter2D must be void OnCollisionEnter2D\\(\\) or void OnCollisionEnter2D\\(VeltoEngine::Collision2D\\*\\)"
  "FIXED_UPDATE_AS_COROUTINE|FixedUpdate must be void FixedUpdate\\(\\) to receive the message"
  "STATIC_AWAKE|Awake must be void Awake\\(\\) to receive the message"
  "OVERLOADED_START|Start must be one public member function, not overloaded"
  "PRIVATE_ON_ENABLE|OnEnable must be one public member function, not overloaded")
set(_refused_fixture ${VELTO_ROOT}/tests/Mono/behaviours/MismatchedMessages.cc)
foreach(_case IN LISTS _refused_cases)
  string(REPLACE "|" ";" _pair "${_case}")
  list(GET _pair 0 _which)
  list(GET _pair 1 _expected)
  add_test(NAME ScriptMessageSignature.Refuses_${_which}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${VELTO_ROOT} -DCASE_${_which} -x c++ ${_refused_fixture})
  set_tests_properties(ScriptMessageSignature.Refuses_${_which} PROPERTIES PASS_REGULAR_EXPRESSION "${_expected}")
endforeach()
add_test(NAME ScriptMessageSignature.AcceptsTheFormsTheEngineTakes
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${VELTO_ROOT} -DCASE_ACCEPTED -x c++
          ${_refused_fixture})
