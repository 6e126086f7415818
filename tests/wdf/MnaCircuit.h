#pragma once

#include <cstddef>
#include <vector>

namespace mna
{
// Modified nodal analysis of a circuit of two-terminal elements, capacitors by the trapezoidal rule,
// with at most one antiparallel diode pair (solved exactly through the Thevenin equivalent the
// linear rest presents to it). Node 0 is ground. Each element's voltage is v(plus) - v(minus) and
// its current flows into its plus terminal.
class Circuit
{
public:
    int node();
    int resistor (int plus, int minus, double R);
    int capacitor (int plus, int minus, double C);
    int resistiveSource (int plus, int minus, double R, double Vs = 0.0);
    int idealSource (int plus, int minus, double Vs = 0.0);
    int diodePair (int plus, int minus, double Is, double Vt);

    void setSource (int element, double Vs);
    void setResistance (int element, double R);

    void prepare (double sampleRate);
    void reset();
    void step();

    double voltage (int element) const;
    double current (int element) const;
    double nodeVoltage (int n) const { return n == 0 ? 0.0 : x[std::size_t (n - 1)]; }

private:
    enum class Kind { resistor, capacitor, resistiveSource, idealSource, diodePair };
    struct Element
    {
        Kind kind;
        int plus, minus;
        double value;      // R, C, or Is
        double Vs = 0.0;   // source voltage, or Vt of the diode pair
        int branch = -1;   // unknown index of an ideal source's current
        double v = 0.0, i = 0.0;
    };

    int add (Element e);
    void factor();
    void solve (std::vector<double>& rhs) const;
    double diodeCurrent (const Element& d, double V0, double S) const;

    std::vector<Element> elements;
    int nodes = 1;
    int branches = 0;
    double fs = 48000.0;
    bool dirty = true;
    std::vector<double> lu;
    std::vector<int> pivot;
    std::vector<double> x, injection; // x0 + i_d x1: response to a unit diode current
    int diode = -1;
};
} // namespace mna
