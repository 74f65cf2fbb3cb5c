var
  counter: Integer;
  name: string = 'world';

procedure Greet(const who: string);
begin
  Write('Hello, ' + who + '!');
end;

function Twice(x: Integer): Integer;
begin
  Result := x * 2;
end;

begin
  Greet(name);
  counter := Twice(21);
  Write(IntToStr(counter));
end.
// expect: Hello, world!
// expect: 42
