#!/usr/bin/env python3
"""Sunrise and sunset by the almanac algorithm for computers (mean anomaly,
right ascension and a fixed obliquity; not the NOAA equations), for the
weather tests. Reads lines "latitude longitude year month day" and writes
"sunrise sunset" in Unix seconds, or "none" for a day without both. The
zenith is 90.833 degrees: refraction at the horizon and the sun's radius."""
import calendar
import math
import sys

ZENITH = 90.833


def event(lat, lon, year, month, day, rising):
    n = (math.floor(275 * month / 9) - math.floor((month + 9) / 12) * (1 + math.floor((year - 4 * math.floor(year / 4) + 2) / 3))
         + day - 30)
    lng_hour = lon / 15
    t = n + ((6 if rising else 18) - lng_hour) / 24
    m = 0.9856 * t - 3.289
    l = (m + 1.916 * math.sin(math.radians(m)) + 0.020 * math.sin(math.radians(2 * m)) + 282.634) % 360
    ra = math.degrees(math.atan(0.91764 * math.tan(math.radians(l)))) % 360
    ra = (ra + math.floor(l / 90) * 90 - math.floor(ra / 90) * 90) / 15
    sin_dec = 0.39782 * math.sin(math.radians(l))
    cos_dec = math.cos(math.asin(sin_dec))
    cos_h = (math.cos(math.radians(ZENITH)) - sin_dec * math.sin(math.radians(lat))) / (cos_dec * math.cos(math.radians(lat)))
    if cos_h > 1 or cos_h < -1:
        return None
    h = math.degrees(math.acos(cos_h))
    h = (360 - h if rising else h) / 15
    local_mean = h + ra - 0.06571 * t - 6.622
    ut_hours = (local_mean - lng_hour) % 24
    midnight = calendar.timegm((year, month, day, 0, 0, 0))
    seconds = midnight + ut_hours * 3600
    # The event of the local date: its local mean time lies in that day.
    while seconds + lon * 240 < midnight:
        seconds += 86400
    while seconds + lon * 240 >= midnight + 86400:
        seconds -= 86400
    return round(seconds)


for line in sys.stdin:
    if not line.strip():
        continue
    lat, lon, year, month, day = line.split()
    lat, lon, year, month, day = float(lat), float(lon), int(year), int(month), int(day)
    rise, set_ = event(lat, lon, year, month, day, True), event(lat, lon, year, month, day, False)
    print("none" if rise is None or set_ is None else "%d %d" % (rise, set_))
