#include "page_curl_geometry.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

double Dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }
double Norm(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

double ApexAngle(const pagecurl_data& d, double x, double y) {
    const double W = d.W, H = d.H;
    const double wx = x - W, wy = y - H;
    return std::acos(Dot(-W, -H, wx, wy) / (Norm(wx, wy) * d.normU));
}

void PageCurlGeometry(pagecurl_data& d) {
    d.W = d.horizontal ? d.selectionHeight : d.selectionWidth;
    d.H = d.horizontal ? d.selectionWidth : d.selectionHeight;
    d.rolled = false;
    if (d.W <= 0 || d.H <= 0) return;
    const double W = d.W, H = d.H;

    const double a = std::atan(H / W);
    const double h = 0.5 * a;
    const double k = (kPi + a) * std::sin(h) + std::cos(h);
    // k >= 1, so the quotient fits an int32 like W. Below 1 the radius
    // truncates to 0: no circle to roll the page over.
    const double radius = W / k;
    if (!(radius >= 1 && radius < 2147483648.0)) return;
    const auto r = static_cast<int32_t>(radius);

    d.Cx = std::cos(h) * r;
    d.R = std::sin(h) * r;
    d.Cy = d.R;
    const double P1x = d.Cx - std::sin(a) * d.R;
    const double P1y = std::cos(a) * d.R + d.R;

    const double d1x = P1x - d.Cx, d1y = P1y - d.Cy;
    const double d2x = W - d.Cx, d2y = H - d.Cy;
    const double theta = std::acos(Dot(d1x, d1y, d2x, d2y) / (Norm(d1x, d1y) * Norm(d2x, d2y)));
    const double rho = theta * -2;
    d.P2x = (d1x * std::cos(rho) - d1y * std::sin(rho)) + d.Cx;
    d.P2y = (d1y * std::cos(rho) + d1x * std::sin(rho)) + d.Cy;

    d.diagonalSlope = W / H;
    d.tangentSlope = (W - d.P2x) / (H - d.P2y);
    d.chordSlope = (d.P2y - P1y) / (d.P2x - P1x);
    d.contactSlope = (W - d.Cx) / H;

    d.normU = Norm(W, H);
    const double tx = W - d.P2x, ty = H - d.P2y;
    d.amax = std::acos(Dot(W, H, tx, ty) / (Norm(tx, ty) * d.normU));

    d.limit = d.amax;
    if (!d.automaticShading && !(d.amax > d.lightness)) d.limit = d.lightness > 1 ? 1.0 : d.lightness;

    // With a circle of radius >= sin(h) the angles are finite and positive;
    // the check keeps any page that is not from dividing by zero.
    d.rolled = std::isfinite(d.amax) && d.amax > 0 && d.limit > 0;
}
