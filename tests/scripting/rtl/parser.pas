// TParser on form text from memory and file streams: tokens, values, lines,
// positions, and the parser errors.
var
  M: TMemoryStream;
  F: TFileStream;
  P: TParser;
  S, Line: string;

function Stream(const Text: string): TMemoryStream;
var T: string;
begin
  Result := TMemoryStream.Create;
  T := Text;
  if Length(T) > 0 then Result.WriteBuffer(T, Length(T));
  Result.Position := 0;
end;

function Kind(T: Char): string;
begin
  case T of
    toEOF: Result := 'eof';
    toSymbol: Result := 'sym';
    toString: Result := 'str';
    toInteger: Result := 'int';
    toFloat: Result := 'float';
    toWString: Result := 'wstr';
  else
    Result := '''' + T + '''';
  end;
end;

// control characters as #n
function Shown(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i]))
    else Result := Result + s[i];
end;

// every token of the text as kind:text on one line
procedure Tokens(const Text: string);
begin
  M := Stream(Text);
  P := TParser.Create(M);
  Line := '';
  while P.Token <> toEOF do
  begin
    Line := Line + ' ' + Kind(P.Token) + ':' + Shown(P.TokenString);
    P.NextToken;
  end;
  Write(Line);
  P.Free;
  M.Free;
end;

procedure Fails(const Text: string);
begin
  M := Stream(Text);
  P := nil;
  try
    try
      P := TParser.Create(M);
      while P.NextToken <> toEOF do ;
      Write('no error');
    except
      on E: Exception do Write(E.ClassName + ': ' + E.Message);
    end;
  finally
    P.Free;
    M.Free;
  end;
end;

begin
  Write(IntToStr(Ord(toEOF)) + IntToStr(Ord(toSymbol)) + IntToStr(Ord(toString)) + IntToStr(Ord(toInteger))
    + IntToStr(Ord(toFloat)) + IntToStr(Ord(toWString)));
  Tokens('object Form1: TForm1');
  Tokens('  Caption = ''It''''s'' + #13#10''two'' ');
  Tokens('Left = -12 Width = $1F Scale = 1.5 Size = 7s Anchors = [akLeft, akTop]');
  Tokens('Items.Strings = ( ''a'' #65 ) Data = {0A0B} ');
  Tokens('Name = ''caf''#233');
  Tokens('');
// expect: 012345
// expect:  sym:object sym:Form1 ':':: sym:TForm1
// expect:  sym:Caption '=':= str:It's '+':+ str:#13#10two
// expect:  sym:Left '=':= int:-12 sym:Width '=':= int:$1F sym:Scale '=':= float:1.5 sym:Size '=':= float:7s sym:Anchors '=':= '[':[ sym:akLeft ',':, sym:akTop ']':]
// expect:  sym:Items '.':. sym:Strings '=':= '(':( str:a str:A ')':) sym:Data '=':= '{':{ int:0 sym:A0B '}':}
// expect:  sym:Name '=':= wstr:café
// expect: 
  Line := '';

  // values, checks and lines on a small form
  M := Stream('object Main: TForm' + #10 + '  Left = $10' + #13#10 + '  Ratio = -2.5E1' + #10 + '  Title.Text = ''x''' + #10 + 'end');
  P := TParser.Create(M);
  P.CheckTokenSymbol('OBJECT');
  P.NextToken;
  P.CheckToken(toSymbol);
  S := P.TokenString;
  P.NextToken;
  P.CheckToken(':');
  P.NextToken;
  Write(S + ' of class ' + P.TokenString + ' on line ' + IntToStr(P.SourceLine) + ' at ' + IntToStr(P.SourcePos));
  P.NextToken;
  Write(P.TokenString + ' on line ' + IntToStr(P.SourceLine) + ' at ' + IntToStr(P.SourcePos));
  P.NextToken; P.NextToken;
  Write(IntToStr(P.TokenInt) + ' ' + Kind(P.Token));
  try Write(FloatToStr(P.TokenFloat)); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  P.NextToken; P.NextToken; P.NextToken;
  Write(FloatToStr(P.TokenFloat) + ' ' + Kind(P.Token) + ' ' + IntToStr(Ord(P.FloatType)));
  try Write(IntToStr(P.TokenInt)); except on E: EConvertError do Write(E.Message); end;
  P.NextToken;
  Write(P.TokenComponentIdent + ' on line ' + IntToStr(P.SourceLine));
  if P.NextToken = '=' then Write('equals');
  try P.CheckToken(toString); except on E: EParserError do Write(E.Message); end;
  try P.CheckToken(toInteger); except on E: EParserError do Write(E.Message); end;
  try P.CheckToken(toSymbol); except on E: EParserError do Write(E.Message); end;
  try P.CheckToken(','); except on E: EParserError do Write(E.Message); end;
  try P.CheckTokenSymbol('end'); except on E: EParserError do Write(E.Message); end;
  try P.Error('Property expected'); except on E: EParserError do Write(E.Message); end;
  try P.ErrorStr('Bad value'); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  P.NextToken;
  if not P.TokenSymbolIs('x') then Write(P.TokenString + ' ' + Kind(P.Token) + ' is no symbol');
  P.NextToken;
  if P.TokenSymbolIs('END') then Write('end on line ' + IntToStr(P.SourceLine));
  if (P.NextToken = toEOF) and (P.NextToken = toEOF) and (P.TokenString = '') then Write('end of text');
// expect: Main of class TForm on line 1 at 13
// expect: Left on line 2 at 21
// expect: 16 int
// expect: EConvertError: '$10' is not a valid floating point value
// expect: -25 float 0
// expect: '-2.5E1' is not a valid integer value
// expect: Title.Text on line 4
// expect: equals
// expect: String expected on line 4
// expect: Number expected on line 4
// expect: Identifier expected on line 4
// expect: ',' expected on line 4
// expect: end expected on line 4
// expect: Property expected on line 4
// expect: EParserError: Bad value on line 4
// expect: x str is no symbol
// expect: end on line 5
// expect: end of text

  // freeing the parser leaves the stream at the start of its current token
  P.Free;
  Write('stream at ' + IntToStr(M.Position));
  M.Position := 7;
  P := TParser.Create(M);
  P.NextToken;
  P.NextToken;
  Write(P.TokenString + ' at ' + IntToStr(P.SourcePos));
  P.Free;
  Write('stream at ' + IntToStr(M.Position));
// expect: stream at 72
// expect: TForm at 13
// expect: stream at 13

  // the parser keeps its text when the stream goes first
  P := TParser.Create(M);
  M.Free;
  P.NextToken;
  Write(P.TokenString);
  P.Free;
// expect: Left

  // broken text
  Fails('a = ''open');
  Fails('a' + #10 + 'b = ''two' + #13#10 + 'lines''');
  Fails('''ok''#');
  Fails('#1114112');
  Fails('  x'#0'''never read');
  try TParser.Create(nil); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
// expect: EParserError: Invalid string constant on line 1
// expect: EParserError: Invalid string constant on line 2
// expect: EParserError: Invalid string constant on line 1
// expect: EParserError: Invalid string constant on line 1
// expect: no error
// expect: EAccessViolation: Access to a nil object

  // from a file, left unfreed for the unload with its stream
  M := Stream('inherited Dialog: TDialog' + #10 + '  Tag = 3' + #10 + 'end');
  M.SaveToFile('form.txt');
  M.Free;
  F := TFileStream.Create('form.txt', fmOpenRead);
  P := TParser.Create(F);
  P.CheckTokenSymbol('inherited');
  P.NextToken;
  Write(P.TokenComponentIdent);
  P.Free;
  Write(IntToStr(F.Position));
  P := TParser.Create(F);
  Write(P.TokenString);
// expect: Dialog
// expect: 10
// expect: Dialog
end.
