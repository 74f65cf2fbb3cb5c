// The date and time library with fixed values; dates are written dd/mm/yyyy
// with '.' as separator, times hh:nn:ss, names in English.
var d, t: TDateTime; y, m, dd, h, n, s, ms, thisYear: Word;

procedure Check(const what: string; ok: Boolean);
begin
  if ok then Write(what + ': yes') else Write(what + ': no');
end;

procedure Show(v: TDateTime);
var y, m, d, h, n, s, ms: Word;
begin
  DecodeDate(v, y, m, d);
  DecodeTime(v, h, n, s, ms);
  Write(FloatToStr(v) + ' = ' + IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d) + ' ' + IntToStr(h) + ':'
    + IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms) + ' day ' + IntToStr(DayOfWeek(v)));
end;

procedure Fmt(const f: string; v: TDateTime);
begin
  Write(f + ' = ' + FormatDateTime(f, v));
end;

procedure TryDate(y, m, d: Word);
var v: TDateTime;
begin
  v := -1;
  if TryEncodeDate(y, m, d, v) then Write(FloatToStr(v)) else Write('no ' + FloatToStr(v));
end;

procedure TryTime(h, n, s, ms: Word);
var v: TDateTime;
begin
  if TryEncodeTime(h, n, s, ms, v) then Write(FloatToStr(v * 86400000)) else Write('no');
end;

procedure Parse(const text: string);
begin
  try
    Write(text + ' -> ' + DateToStr(StrToDate(text)));
  except
    on E: EConvertError do Write(E.ClassName + ': ' + E.Message);
  end;
end;

begin
  Show(0);
  Show(EncodeDate(1900, 1, 1));
  Show(EncodeDate(2000, 3, 1) + EncodeTime(12, 0, 0, 0));
  Show(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999));
  Show(EncodeDate(1, 1, 1));
  Show(EncodeDate(9999, 12, 31));
  Show(-1.25);
  Show(0.99999999999);
  TryDate(2000, 2, 29);
  TryDate(1900, 2, 29);
  TryDate(2023, 2, 29);
  TryDate(2024, 4, 31);
  TryDate(2024, 0, 1);
  TryDate(2024, 13, 1);
  TryDate(2024, 1, 0);
  TryDate(0, 1, 1);
  TryDate(10000, 1, 1);
  TryTime(23, 59, 59, 999);
  TryTime(24, 0, 0, 0);
  TryTime(0, 60, 0, 0);
  TryTime(0, 0, 60, 0);
  TryTime(0, 0, 0, 1000);

  d := EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 40);
  Fmt('d/m/yy', d);
  Fmt('dd/mm/yyyy', d);
  Fmt('ddd dddd mmm mmmm', d);
  Fmt('h:n:s.z', d);
  Fmt('hh:nn:ss.zzz', d);
  Fmt('hh:mm yyyy-mm', d);
  Fmt('h "h" m', d);
  Fmt('"dd mm" ''yy'' dd', d);
  Fmt('DD-MM-YYYY HH:NN', d);
  Fmt('c', d);
  Fmt('c', EncodeDate(2024, 2, 9));
  Fmt('ddddd|dddddd', d);
  Fmt('t|tt', d);
  Fmt('[x]', d);
  t := EncodeDate(2024, 2, 9) + EncodeTime(19, 5, 0, 0);
  Fmt('hh:nn am/pm', d);
  Fmt('hh:nn am/pm', t);
  Fmt('h AM/PM a/p A/P ampm', t);
  Fmt('h:nn am/pm', EncodeTime(0, 30, 0, 0));
  Fmt('h:nn am/pm', EncodeTime(12, 0, 0, 0));
  Write(DateToStr(d) + ' ' + TimeToStr(d));

  Parse('9.2.2024');
  Parse(' 29.02.2024 ');
  Parse('1 Mar 2024');
  Parse('1.december.99');
  Parse('09.02.24');
  Parse('31.4.2024');
  Parse('');
  Parse('1.2.3.4');
  Parse('abc');
  DecodeDate(Date, thisYear, m, dd);
  DecodeDate(StrToDate('1.3'), y, m, dd);
  Check('day in this year', (y = thisYear) and (m = 3) and (dd = 1));

  Write(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 1))));
  Write(IntToStr(DateTimeToUnix(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 999))));
  Write(IntToStr(DateTimeToUnix(EncodeDate(1969, 12, 31) + EncodeTime(23, 59, 59, 0))));
  Write(FormatDateTime('yyyy-mm-dd hh:nn:ss', UnixToDateTime(1709211909)));
  Write(FormatDateTime('yyyy-mm-dd hh:nn:ss', UnixToDateTime(-1)));
  Write(FloatToStr(UnixToDateTime(-2209161600 - 64800)));

  Check('date has no time', Frac(Date) = 0);
  Check('time of day', (Time >= 0) and (Time < 1));
  Check('now after today', (Now >= Date) and (Now - Date < 2));
  Check('this century', thisYear >= 2024);

  try
    d := EncodeTime(25, 0, 0, 0);
  except
    on E: EConvertError do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    Write(FormatDateTime('yyyy', 1e10));
  except
    on E: EConvertError do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    DecodeDate(-700000, y, m, dd);
  except
    on E: EConvertError do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    d := EncodeDate(2024, 13, 1);
  except
    on E: EConvertError do Write(E.ClassName + ': ' + E.Message);
  end;
  d := EncodeDate(2023, 2, 29);
  Write('not reached');
end.
// expect: 0 = 1899-12-30 0:0:0.0 day 7
// expect: 2 = 1900-1-1 0:0:0.0 day 2
// expect: 36586.5 = 2000-3-1 12:0:0.0 day 4
// expect: 45351.9999999884 = 2024-2-29 23:59:59.999 day 5
// expect: -693593 = 1-1-1 0:0:0.0 day 2
// expect: 2958465 = 9999-12-31 0:0:0.0 day 6
// expect: -1.25 = 1899-12-29 6:0:0.0 day 6
// expect: 0.99999999999 = 1899-12-31 0:0:0.0 day 1
// expect: 36585
// expect: no -1
// expect: no -1
// expect: no -1
// expect: no -1
// expect: no -1
// expect: no -1
// expect: no -1
// expect: no -1
// expect: 86399999
// expect: no
// expect: no
// expect: no
// expect: no
// expect: d/m/yy = 9.2.24
// expect: dd/mm/yyyy = 09.02.2024
// expect: ddd dddd mmm mmmm = Fri Friday Feb February
// expect: h:n:s.z = 7:5:3.40
// expect: hh:nn:ss.zzz = 07:05:03.040
// expect: hh:mm yyyy-mm = 07:05 2024-02
// expect: h "h" m = 7 h 5
// expect: "dd mm" 'yy' dd = dd mm yy 09
// expect: DD-MM-YYYY HH:NN = 09-02-2024 07:05
// expect: c = 09.02.2024 07:05:03
// expect: c = 09.02.2024
// expect: ddddd|dddddd = 09.02.2024|Friday, 9 February 2024
// expect: t|tt = 07:05|07:05:03
// expect: [x] = [x]
// expect: hh:nn am/pm = 07:05 am
// expect: hh:nn am/pm = 07:05 pm
// expect: h AM/PM a/p A/P ampm = 7 PM p P PM
// expect: h:nn am/pm = 12:30 am
// expect: h:nn am/pm = 12:00 pm
// expect: 09.02.2024 07:05:03
// expect: 9.2.2024 -> 09.02.2024
// expect:  29.02.2024  -> 29.02.2024
// expect: 1 Mar 2024 -> 01.03.2024
// expect: 1.december.99 -> 01.12.1999
// expect: 09.02.24 -> 09.02.2024
// expect: EConvertError: '31.4.2024' is not a valid date
// expect: EConvertError: '' is not a valid date
// expect: EConvertError: '1.2.3.4' is not a valid date
// expect: EConvertError: 'abc' is not a valid date
// expect: day in this year: yes
// expect: 0
// expect: 1709211909
// expect: -1
// expect: 2024-02-29 13:05:09
// expect: 1969-12-31 23:59:59
// expect: -1.25
// expect: date has no time: yes
// expect: time of day: yes
// expect: now after today: yes
// expect: this century: yes
// expect: EConvertError: Invalid time: hour 25, minute 0, second 0, millisecond 0
// expect: EConvertError: Invalid date and time value 10000000000
// expect: EConvertError: Invalid date and time value -700000
// expect: EConvertError: Invalid date: year 2024, month 13, day 1
// expect runtime error: Invalid date: year 2023, month 2, day 29
