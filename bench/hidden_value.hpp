#pragma once
// Hides a benchmark's input from the optimiser, so that every iteration reads
// it afresh, in place of benchmark::DoNotOptimize on a variable. With g++ that
// one's two-way operand has two alternatives ("+m,r"), and g++ may then give
// what goes in and what comes out two different places: in a link-time
// optimised build the search benchmark read its desired and known values from
// a stack slot that nothing had written (the same garbage for both, such as
// 2.96e21, whatever the benchmark run before had left there). One alternative,
// memory, has no such fault.
namespace veltrane::bench {

template <class Value>
inline void hideValue(Value& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

}  // namespace veltrane::bench
