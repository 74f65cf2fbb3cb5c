function Kind(n: Integer): string;
begin
  case n of
    0: Result := 'zero';
    1, 2, 3: Result := 'small';
    4..9: Result := 'medium';
  else
    Result := 'large';
  end;
end;
function Word(const s: string): Integer;
begin
  case s of
    'one': Result := 1;
    'two': Result := 2;
  else Result := -1;
  end;
end;
var c: Char;
begin
  Write(Kind(0) + ' ' + Kind(2) + ' ' + Kind(7) + ' ' + Kind(100));
  Write(IntToStr(Word('two')) + ' ' + IntToStr(Word('zz')));
  c := 'x';
  case c of
    'a'..'m': Write('first half');
    'n'..'z': Write('second half');
  end;
end.
// expect: zero small medium large
// expect: 2 -1
// expect: second half
